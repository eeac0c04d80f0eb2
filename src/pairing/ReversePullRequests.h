#pragma once

#include "pairing/CubeRecords.h"
#include "pairing/RefusedRecords.h"
#include "pairing/PairingProof.h"
#include "platform/dnssd/Service.h"
#include "platform/net/Endpoint.h"

#include <QByteArray>
#include <optional>
#include <set>
#include <vector>

namespace tavrin::pairing {

// A phone that cannot reach this phone's offer asks to be dialled back: its pull record names the offer,
// the port of its own listener and a tagged request. One request to dial back.
struct ReverseDial {
    QByteArray nonce;
    std::vector<net::Endpoint> routes; // to the requester's listener, in the order to try them
};

// The pull requests of one outgoing offer: each request is dialled at most once for as long as the offer
// lives, even while its record stays up.
class ReversePullRequests {
public:
    // A valid request not dialled yet, now marked as dialled; the same request seen on several
    // interfaces gives one dial over all their routes.
    std::optional<ReverseDial> next(const std::vector<dnssd::BrowseResult>& results, const QByteArray& offerKey,
                                    const NearbyPhone& target, const PairingProof& proof);
    // A new outgoing offer starts afresh.
    void reset() { attempted_.clear(); }

private:
    std::set<QByteArray> attempted_;
    RefusedRecords refused_;
};

} // namespace tavrin::pairing
