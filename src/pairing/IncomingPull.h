#pragma once

#include "link/connection/LinkNetwork.h"
#include "pairing/IncomingOffers.h"
#include "pairing/PairingProof.h"
#include "pairing/PendingConnections.h"
#include "platform/runtime/Lifetime.h"
#include "platform/runtime/Scheduler.h"

#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

namespace tavrin::pairing {

// The pull byte of a pull fraction: 0...250, halves away from zero; negative or NaN is 0.
unsigned char pullByte(double pull);

// The receiving phone's live pull of one offer: it reaches the giving phone over the offer's routes
// (direct) or by listening and asking to be dialled back in a "phone-pull" record (reverse), in the order
// and with the fallback the offer allows, then streams the pull as single bytes and commits it.
class IncomingPull {
public:
    // How the claim exchange continues on a committed connection.
    enum class Commit {
        Unconfirmed,     // direct route, offer without confirmation: await the acknowledgment
        ConfirmedDirect, // direct route: await the listener's reply and dial it
        ConfirmedReverse // reverse route: this phone listens
    };

    struct Events {
        // The pull connection is gone without a commit.
        std::function<void()> ended;
        std::function<void(std::shared_ptr<link::LinkConnection>, const PairingProof&, Commit)> committed;
    };

    // What this phone's pull record says of it.
    struct Identity {
        QUuid id;
        QString name;
        QByteArray presenceKey;
    };

    static constexpr double kRouteLimit = 1.3;
    static constexpr double kLastRouteLimit = 3.0;
    static constexpr double kReverseListenLimit = 5.0;
    static constexpr double kReverseTagLimit = 3.0;
    static constexpr double kReverseAcknowledgmentLimit = 3.0;
    static constexpr std::size_t kReverseWaitingLimit = 4;

    IncomingPull(link::LinkNetwork& network, Scheduler& scheduler, Events events);
    ~IncomingPull();
    IncomingPull(const IncomingPull&) = delete;
    IncomingPull& operator=(const IncomingPull&) = delete;

    // The offer being pulled.
    const std::optional<Offer>& offer() const { return offer_; }
    bool acknowledged() const { return acknowledged_; }
    bool listeningInReverse() const { return reverseListener_ != nullptr; }

    void begin(const Offer& offer, const PairingProof& proof, Identity identity);
    void track(double pull);
    // The user let go toward this phone: commits now, or as soon as the giving phone acknowledges.
    void commit();
    // Sends the cube back over the acknowledged pull; `sent` runs once the byte went out. False when
    // there is no acknowledged pull.
    bool sendBack(std::function<void()> sent);
    // Forgets the pull; its connection is cancelled.
    void clear();

private:
    using Connection = std::shared_ptr<link::LinkConnection>;
    using Routes = std::vector<net::Endpoint>;

    bool isPull(const link::LinkConnection* connection) const { return connection == connection_.get(); }
    void connect(Routes routes, bool reverseOnFailure);
    void moveOn(const Routes& rest, bool reverseOnFailure);
    void listen(bool directOnFailure);
    void advertise();
    void authenticate(Connection connection, bool directOnFailure);
    void reverseFailed(bool directOnFailure);
    void awaitAcknowledgment(std::optional<QByteArray> nonce, std::function<void()> failed);
    void send(unsigned char byte);
    void commitNow();
    void stopListening();
    void end();

    link::LinkNetwork& network_;
    Scheduler& scheduler_;
    Events events_;
    Lifetime lifetime_;

    std::optional<Offer> offer_;
    std::optional<PairingProof> proof_;
    std::optional<PairingProof> channel_; // the proof as bound to the current connection
    Identity identity_;
    Connection connection_;
    ScheduledWork setupLimit_;
    std::shared_ptr<link::LinkListener> reverseListener_;
    QByteArray reverseNonce_;
    ScheduledWork reverseLimit_;
    PendingConnections reverseWaiting_;
    bool acknowledged_ = false;
    bool reverse_ = false;
    bool commitRequested_ = false;
    std::optional<unsigned char> pendingByte_;
    std::optional<unsigned char> lastByte_;
};

} // namespace tavrin::pairing
