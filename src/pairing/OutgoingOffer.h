#pragma once

#include "link/connection/LinkNetwork.h"
#include "link/presence/TavrinFilePreview.h"
#include "pairing/CubeRecords.h"
#include "pairing/PairingProof.h"
#include "pairing/ReversePullRequests.h"
#include "platform/crypto/X25519PrivateKey.h"

#include <QString>
#include <memory>
#include <optional>

namespace tavrin::pairing {

// This phone's cube while it is parked as an offer.
struct ParkedOffer {
    QString serviceName;
    std::shared_ptr<const crypto::X25519PrivateKey> key;
    double height = 0;
    std::optional<link::TavrinFilePreview::Pose> pose;
    double pull = 0;
    double parkedAtUnix = 0;

    QByteArray offerId() const { return key->publicKeyRaw(); }
};

// The parked cube aimed at one nearby phone.
struct OutgoingOffer {
    ParkedOffer parking;
    NearbyPhone target;
    double expiresAt = 0; // Unix seconds
};

// The claim and pull intake of an aimed offer on the giving phone: it takes the connections that reach
// the offer's listener and dials back the phones that ask for it (OfferIntake).
class OfferTransport {
public:
    virtual ~OfferTransport() = default;
    virtual void accept(std::shared_ptr<link::LinkConnection> connection, const OutgoingOffer& offer) = 0;
    // A pull is under way or the pairing completes: no phone is dialled back meanwhile.
    virtual bool busy() const = 0;
    virtual void dialBack(const OutgoingOffer& offer, const PairingProof& proof, ReverseDial dial) = 0;
    // The offer is gone: drop every connection taken or dialled for it.
    virtual void reset() = 0;
};

} // namespace tavrin::pairing
