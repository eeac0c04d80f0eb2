#pragma once

#include "link/connection/LinkNetwork.h"
#include "pairing/PairingProof.h"
#include "pairing/PeerLink.h"
#include "platform/runtime/Lifetime.h"
#include "platform/runtime/Scheduler.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace tavrin::pairing {

inline constexpr double kUnconfirmedClaimLimit = 8.0;
inline constexpr double kConfirmedClaimLimit = 24.0;
// How long after `finish` is sent both phones close their pairing views.
inline constexpr double kPairingCloseDelay = 0.18;
// Pull bytes 0...250 carry the pull; these end the pull stream.
inline constexpr unsigned char kCommitByte = 251;
inline constexpr unsigned char kSendBackByte = 252;

// A confirmed pairing while the phones exchange `ready`, `finish` and `finished`. Its flags only move
// forward; a frame that does not fit them ends the claim.
struct ClaimConfirmation {
    PairingProof proof;
    bool outgoing = false; // this phone gave the cube
    bool locallyReady = false;
    bool peerReady = false;
    std::optional<double> closeAt; // Unix seconds, from the giving phone's clock
};

// The control connection reserved for completing one phone pairing: who of the two becomes the link's
// TLS listener, the listener's reply with its port, and for confirmed pairings the three confirmation
// frames. One claim at a time; every callback of a connection that is no longer the claim is dropped.
class ClaimExchange {
public:
    struct Events {
        // The pairing is complete here; the link has been told to keep it.
        std::function<void(std::optional<double> closeAt)> completed;
        // The claim ended without a pairing; `cancelLink` undoes what the link started.
        std::function<void(std::optional<QString> message, bool cancelLink)> failed;
        // Unconfirmed pairings: the control connection is done and the link finishes on its own.
        std::function<void()> handedToLink;
    };

    ClaimExchange(link::LinkNetwork& network, Scheduler& scheduler, PeerLink& link, Events events);
    ~ClaimExchange();
    ClaimExchange(const ClaimExchange&) = delete;
    ClaimExchange& operator=(const ClaimExchange&) = delete;

    bool active() const { return claim_ != nullptr; }
    const std::optional<ClaimConfirmation>& confirmation() const { return confirmation_; }

    // Makes `connection` the claim, to end within `limit` seconds.
    void reserve(std::shared_ptr<link::LinkConnection> connection, double limit);

    // Receiving phone, offer without live pull: dials the offer and claims it.
    void claim(const net::Endpoint& offer, const PairingProof& proof);
    // Giving phone of an unconfirmed pairing: listens and acknowledges the claim.
    void acknowledge(const PairingProof& proof);
    // Receiving phone of an unconfirmed pairing: waits for the acknowledgment and dials the listener.
    void awaitAcknowledgment(const PairingProof& proof);
    // Confirmed pairing, this phone listens. The receiving phone on the reverse route prefixes its reply
    // with the commit byte.
    void listen(const PairingProof& proof, bool outgoing);
    // Confirmed pairing, this phone dials the listener named in the other phone's reply.
    void awaitListener(const PairingProof& proof, bool outgoing);

    // The link paired: confirmed pairings say `ready`.
    void linkPaired();
    // Ends the claim and closes its connection.
    void clear();

private:
    using Connection = std::shared_ptr<link::LinkConnection>;

    bool isClaim(const link::LinkConnection* connection) const { return connection == claim_.get(); }
    double now() const;
    void fail(std::optional<QString> message, bool cancelLink);
    // Sends on the claim; a failed send ends it, with `failure` logged first.
    void sendOnClaim(const QByteArray& bytes, const char* failure, std::optional<QString> message,
                     bool cancelLink);
    void readAcknowledgment(const PairingProof& proof);
    void receiveConfirmation();
    void finishIfReady();
    void acknowledgeCompletion(double closeAt);
    void complete();

    link::LinkNetwork& network_;
    Scheduler& scheduler_;
    PeerLink& link_;
    Events events_;
    Lifetime lifetime_;

    Connection claim_;
    Connection handedOver_; // the receiving phone's completed claim, until the giving phone closes it
    ScheduledWork claimTimeout_;
    std::optional<ClaimConfirmation> confirmation_;
};

// Seconds between 1970-01-01 and 2001-01-01, where the confirmation frames count from.
inline constexpr double kReferenceDateUnix = 978307200.0;

} // namespace tavrin::pairing
