/*
 * Runs the giving phone's control connections up to the point where a claim is handed on. An
 * accepted connection waits in `waiting_`, gets a random challenge and must answer with one tag,
 * which makes it a decline, a claim or the live pull. `dialBack` reaches the same pull stage from
 * the other side, trying one route after another. Callbacks hold raw pointers only to compare them
 * with the member that owns the connection, so a callback of a replaced connection does nothing.
 */
#include "OfferIntake.h"

#include "ClaimExchange.h"
#include "ControlConnections.h"
#include "PairingLog.h"
#include "platform/crypto/Random.h"

namespace tavrin::pairing {
namespace {

// Bytes 0 to 250 report how far the cube is pulled, so 125 means 0.5. `readPull` tests for the
// commit and send-back bytes only above this value.
constexpr unsigned char kLastPullByte = 250;

} // namespace

OfferIntake::OfferIntake(link::LinkNetwork& network, Scheduler& scheduler, const link::PhotoAccess& photos,
                         Events events)
    : network_(network), scheduler_(scheduler), photos_(photos), events_(std::move(events)),
      waiting_(scheduler, kWaitingLimit, kTagLimit) {}

OfferIntake::~OfferIntake() {
    reset();
}

// The target's key serves twice: as the remote key of the key agreement and as the last part of
// the derivation context. The offer's private key must be set, since it is dereferenced here.
std::optional<PairingProof> OfferIntake::proofOf(const OutgoingOffer& offer) {
    const auto& target = offer.target.key;
    return PairingProof::derive(*offer.parking.key, target, offer.parking.offerId(), target);
}

void OfferIntake::reset() {
    waiting_.clear();
    cancelDial();
    clearPull();
}

void OfferIntake::clearPull() {
    // The member is emptied before the cancel, so a read callback that fires because of it fails
    // the pointer check in `readPull` and reports no ended pull.
    if (auto pull = std::move(pullConnection_)) {
        pull->cancel();
    }
}

void OfferIntake::accept(Connection connection, const OutgoingOffer& offer) {
    const auto proof = proofOf(offer);
    if (!photos_.hasInteractiveAccess() || waiting_.full() || !proof) {
        connection->cancel();
        return;
    }
    // A connection that says nothing in time makes room for the next.
    waiting_.add(connection);
    // The connection keeps this handler, so a strong pointer captured in it would keep the
    // connection alive through itself.
    const std::weak_ptr<link::LinkConnection> weak = connection;
    connection->setStateHandler(
        lifetime_.guard([this, weak, proof](link::ConnectionState state, std::optional<net::Error>) {
            auto taken = weak.lock();
            if (state != link::ConnectionState::Ready || !taken) {
                return;
            }
            // Every tag on this connection is bound to its own challenge.
            const auto challenge = crypto::randomBytes(kChallengeSize);
            if (!challenge) {
                // Taking the entry out also drops its time limit; null means the limit or a reset
                // already removed it.
                if (auto refused = waiting_.take(taken.get())) {
                    refused->cancel();
                }
                return;
            }
            taken->send(*challenge, [](std::optional<net::Error>) {});
            // The bound copy stays with this connection: the pull acknowledgment and the proof
            // given to `claimed` carry the challenge too.
            readTag(*taken, proof->boundTo(*challenge));
        }));
    connection->start();
}

void OfferIntake::readTag(link::LinkConnection& connection, const PairingProof& proof) {
    const auto* key = &connection;
    connection.receive(
        kTagSize, lifetime_.guard([this, key, proof](const QByteArray& tag, std::optional<net::Error> error) {
            tagArrived(key, proof, tag, !error);
        }));
}

void OfferIntake::tagArrived(const link::LinkConnection* key, const PairingProof& proof,
                             const QByteArray& tag, bool complete) {
    // Taking the connection ends its time limit and makes this call its owner, so each path below
    // must cancel it or pass it on. Null means it was dropped before the tag came.
    Connection connection = waiting_.take(key);
    if (!connection) {
        return;
    }
    // A failed read becomes an absent tag, which matches no message and so ends in the cancel at
    // the bottom.
    const std::optional<QByteArray> received = complete ? std::optional(tag) : std::nullopt;
    // This comes before the decline check, so while claiming is not allowed even a valid decline
    // is dropped without an event. An unset `mayClaim` counts as permission.
    if (events_.mayClaim && !events_.mayClaim()) {
        connection->cancel();
        return;
    }
    if (proof.matches(received, PairingMessage::Decline)) {
        connection->cancel();
        events_.declined();
        return;
    }
    // During a live pull only a decline has an effect; a further claim or pull is closed.
    if (!pullConnection_) {
        if (proof.matches(received, PairingMessage::ConfirmedPull)) {
            activatePull(std::move(connection), proof, true, std::nullopt);
            return;
        }
        if (proof.matches(received, PairingMessage::Pull)) {
            activatePull(std::move(connection), proof, false, std::nullopt);
            return;
        }
        if (proof.matches(received, PairingMessage::Claim)) {
            events_.claimed(std::move(connection), proof, Claim::Claimed);
            return;
        }
    }
    connection->cancel();
}

void OfferIntake::activatePull(Connection connection, const PairingProof& proof, bool confirmsPairing,
                               std::optional<QByteArray> reverseNonce) {
    pairingLog().info("Authenticated incoming cube pull on the source (reverse: {})",
                      reverseNonce.has_value());
    // A dial still running must not produce a second pull. On the dial-back path the connection
    // has already left `dialConnection_`, so this does not close the one being activated.
    cancelDial();
    // Stored before `pullStarted` is raised, so `busy()` is already true inside that event.
    pullConnection_ = std::move(connection);
    events_.pullStarted();
    const QByteArray acknowledgment =
        reverseNonce ? proof.token(PairingMessage::ReversePullAcknowledgment, *reverseNonce)
                     : proof.token(PairingMessage::PullAcknowledgment);
    pullConnection_->send(acknowledgment, [](std::optional<net::Error>) {});
    readPull(proof, confirmsPairing, reverseNonce.has_value());
}

// Reads one byte and calls itself again for each progress byte. A commit, a send-back, an error or
// an unknown byte stops the reading.
void OfferIntake::readPull(const PairingProof& proof, bool confirmsPairing, bool reverse) {
    const auto* pull = pullConnection_.get();
    pullConnection_->receive(1, lifetime_.guard([this, pull, proof, confirmsPairing, reverse](
                                                    const QByteArray& data, std::optional<net::Error> error) {
        if (pull != pullConnection_.get()) {
            return;
        }
        if (error || data.size() != 1) {
            events_.pullEnded();
            return;
        }
        const auto byte = static_cast<unsigned char>(data[0]);
        if (byte <= kLastPullByte) {
            events_.pulled(byte / double(kLastPullByte));
            // The `pulled` event may have dropped or replaced the pull, so the pointer is compared
            // again before the next read.
            if (pull == pullConnection_.get()) {
                readPull(proof, confirmsPairing, reverse);
            }
        } else if (byte == kCommitByte) {
            pairingLog().info("Received cube pull commit on the source");
            // Ownership leaves the intake here: `busy()` turns false, and a later `reset()` no
            // longer closes the committed connection.
            Connection committed = std::move(pullConnection_);
            const Claim next = !confirmsPairing ? Claim::PullCommitted
                               : reverse        ? Claim::ConfirmedReverse
                                                : Claim::ConfirmedDirect;
            events_.claimed(std::move(committed), proof, next);
        } else if (byte == kSendBackByte) {
            events_.declined();
        } else {
            events_.pullEnded();
        }
    }));
}

// Dialling back a phone that cannot reach the offer's listener.

void OfferIntake::dialBack(const OutgoingOffer&, const PairingProof& proof, ReverseDial dial) {
    cancelDial();
    dial_ = DialBack{proof, std::move(dial)};
    dialRoute(0);
}

void OfferIntake::cancelDial() {
    dialLimit_.cancel();
    if (auto connection = std::move(dialConnection_)) {
        connection->setStateHandler(nullptr);
        connection->cancel();
    }
}

// Starts one route and drops the attempt before it. With two routes, `dialRoute(2)` finds none
// left, forgets the request and raises `dialBackFailed`; an empty route list gets there at once
// from route 0.
void OfferIntake::dialRoute(std::size_t route) {
    cancelDial();
    if (!dial_ || route >= dial_->request.routes.size()) {
        dial_.reset();
        if (events_.dialBackFailed) {
            events_.dialBackFailed();
        }
        return;
    }
    const auto& endpoint = dial_->request.routes[route];
    pairingLog().info("Dialing the reverse cube pull listener (route: {})",
                      routeKind(endpoint));
    dialConnection_ = network_.makeConnection(endpoint, plainPeerToPeer());
    const auto* dialled = dialConnection_.get();
    // A failure and the time limit can both call this for one attempt. The first call replaces
    // `dialConnection_`, so the second changes nothing and no route is skipped.
    const auto next = [this, dialled, route] {
        if (dialled == dialConnection_.get()) {
            dialRoute(route + 1);
        }
    };
    // One limit of 1.5 seconds covers connecting and the tagged reply together, so a listener that
    // connects but stays silent also gives way to the next route.
    dialLimit_ = scheduler_.after(kDialRouteLimit, lifetime_.guard(next));
    dialConnection_->setStateHandler(lifetime_.guard([this, dialled, next](link::ConnectionState state,
                                                                           std::optional<net::Error>) {
        if (dialled != dialConnection_.get()) {
            return;
        }
        if (state == link::ConnectionState::Failed || state == link::ConnectionState::Cancelled) {
            next();
            return;
        }
        if (state != link::ConnectionState::Ready) {
            return;
        }
        const auto& nonce = dial_->request.nonce;
        dialConnection_->send(dial_->proof.token(PairingMessage::ReverseSource, nonce),
                              [](std::optional<net::Error>) {});
        dialConnection_->receive(
            kTagSize,
            lifetime_.guard([this, dialled, next](const QByteArray& reply, std::optional<net::Error> error) {
                if (dialled != dialConnection_.get()) {
                    return;
                }
                // A copy, because `dial_` is reset below while its proof and nonce are still
                // needed for `activatePull`.
                const auto dial = *dial_;
                if (error || !dial.proof.matches(reply, PairingMessage::ReversePull, dial.request.nonce)) {
                    next();
                    return;
                }
                dialLimit_.cancel();
                Connection connection = std::move(dialConnection_);
                connection->setStateHandler(nullptr);
                dial_.reset();
                // Checked again because a claim may have begun on the offer's listener while this
                // route was being dialled.
                if (pullConnection_ || (events_.mayClaim && !events_.mayClaim())) {
                    connection->cancel();
                    return;
                }
                activatePull(std::move(connection), dial.proof, true, dial.request.nonce);
            }));
    }));
    dialConnection_->start();
}

} // namespace tavrin::pairing
