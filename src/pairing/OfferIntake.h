#pragma once

#include "link/core/PhotoAccess.h"
#include "pairing/OutgoingOffer.h"
#include "pairing/PendingConnections.h"
#include "platform/runtime/Lifetime.h"
#include "platform/runtime/Scheduler.h"

#include <functional>
#include <memory>

namespace tavrin::pairing {

// The giving phone's side of an aimed offer: admits the control connections that reach the offer's
// listener and authenticates their first tag (a claim, a pull, a confirmed pull or a decline), dials back
// a receiving phone that asked for it, and reads the pull bytes of the one live pull. What follows a claim
// or a committed pull is the claim exchange's; the intake hands it the connection.
class OfferIntake final : public OfferTransport {
public:
    // How the claim exchange continues on a connection handed over.
    enum class Claim {
        Claimed,          // a claim tag: acknowledge and listen, unconfirmed
        PullCommitted,    // a pull committed: the same
        ConfirmedDirect,  // a confirmed pull committed on the offer's listener: listen, confirmed
        ConfirmedReverse, // a confirmed pull committed on a dial back: the other phone listens
    };

    struct Events {
        // No claim is under way and no pairing completes.
        std::function<bool()> mayClaim;
        std::function<void()> declined;
        // A pull was authenticated; the offer no longer expires while it runs.
        std::function<void()> pullStarted;
        std::function<void(double pull)> pulled;
        // The pull stream ended without a commit.
        std::function<void()> pullEnded;
        std::function<void(std::shared_ptr<link::LinkConnection>, const PairingProof&, Claim)> claimed;
        // Every route of a dial back failed: the browse results may hold another request.
        std::function<void()> dialBackFailed;
    };

    static constexpr std::size_t kWaitingLimit = 8;
    static constexpr double kTagLimit = 4.0;
    static constexpr double kDialRouteLimit = 1.5;

    OfferIntake(link::LinkNetwork& network, Scheduler& scheduler, const link::PhotoAccess& photos,
                Events events);
    ~OfferIntake() override;
    OfferIntake(const OfferIntake&) = delete;
    OfferIntake& operator=(const OfferIntake&) = delete;

    void accept(std::shared_ptr<link::LinkConnection> connection, const OutgoingOffer& offer) override;
    bool busy() const override { return pullConnection_ != nullptr; }
    void dialBack(const OutgoingOffer& offer, const PairingProof& proof, ReverseDial dial) override;
    void reset() override;

    // Connections waiting for their first tag.
    std::size_t waiting() const { return waiting_.size(); }
    // Drops the pull connection (after the stream ended).
    void clearPull();

private:
    using Connection = std::shared_ptr<link::LinkConnection>;

    static std::optional<PairingProof> proofOf(const OutgoingOffer& offer);
    void readTag(link::LinkConnection& connection, const PairingProof& proof);
    void tagArrived(const link::LinkConnection* key, const PairingProof& proof, const QByteArray& tag,
                    bool complete);
    void activatePull(Connection connection, const PairingProof& proof, bool confirmsPairing,
                      std::optional<QByteArray> reverseNonce);
    void readPull(const PairingProof& proof, bool confirmsPairing, bool reverse);
    void dialRoute(std::size_t route);
    void cancelDial();

    link::LinkNetwork& network_;
    Scheduler& scheduler_;
    const link::PhotoAccess& photos_;
    Events events_;
    Lifetime lifetime_;

    PendingConnections waiting_;
    Connection pullConnection_;

    struct DialBack {
        PairingProof proof;
        ReverseDial request;
    };
    std::optional<DialBack> dial_;
    Connection dialConnection_;
    ScheduledWork dialLimit_;
};

} // namespace tavrin::pairing
