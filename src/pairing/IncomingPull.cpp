/*
 * Runs the receiving phone's side of a live pull: it gets a connection to the giving phone, proves
 * itself, waits for an acknowledgment, then sends pull bytes until a commit hands the connection
 * on. begin() picks the direct route (connect, moveOn) or the reverse one (listen, advertise,
 * authenticate), and a pull switches between them at most once. Both meet in
 * awaitAcknowledgment(), which releases what track() and commit() stored earlier. Callbacks that
 * use this object are guarded by lifetime_ and check that their connection or listener is still
 * the current one, so late results of a dropped attempt change nothing.
 */
#include "IncomingPull.h"

#include "ClaimExchange.h"
#include "ControlConnections.h"
#include "PairingLog.h"
#include "link/protocol/Constants.h"
#include "platform/coding/UuidText.h"
#include "platform/crypto/Random.h"

#include <cmath>

namespace tavrin::pairing {
unsigned char pullByte(double pull) {
    // The negated comparison also catches NaN, for which `pull < 0` would be false.
    if (!(pull >= 0)) {
        return 0;
    }
    // Clamping comes before scaling, so 0.5 gives 125 and 1.7 gives 250.
    return static_cast<unsigned char>(std::lround(std::min(pull, 1.0) * 250));
}

IncomingPull::IncomingPull(link::LinkNetwork& network, Scheduler& scheduler, Events events)
    : network_(network), scheduler_(scheduler), events_(std::move(events)),
      reverseWaiting_(scheduler, kReverseWaitingLimit, kReverseTagLimit) {}

IncomingPull::~IncomingPull() {
    clear();
}

// `offer` must not be the object offer() returns: clear() destroys that one before it is copied
// here.
void IncomingPull::begin(const Offer& offer, const PairingProof& proof, Identity identity) {
    clear();
    offer_ = offer;
    proof_ = proof;
    identity_ = std::move(identity);
    if (offer.record.reversePull == ReversePull::Preferred) {
        listen(true);
    } else {
        // An offer with no reverse pull passes false, so the pull ends when the routes run out.
        connect(offer.routes, offer.record.reversePull == ReversePull::Fallback);
    }
}

// Resets the pull without raising an event. Moving connection_ out leaves it null, so callbacks
// still on their way for the old connection fail isPull().
void IncomingPull::clear() {
    stopListening();
    setupLimit_.cancel();
    if (auto connection = std::move(connection_)) {
        connection->setStateHandler(nullptr);
        connection->cancel();
    }
    offer_.reset();
    proof_.reset();
    channel_.reset();
    acknowledged_ = false;
    reverse_ = false;
    commitRequested_ = false;
    pendingByte_.reset();
    lastByte_.reset();
}

// Only reports the end. The offer and any connection stay in place until clear() or begin() is
// called.
void IncomingPull::end() {
    if (events_.ended) {
        events_.ended();
    }
}

// The direct route: the offer's own listener, route after route.

void IncomingPull::connect(Routes routes, bool reverseOnFailure) {
    // Each failed route calls back in with one route fewer, so an empty list means that all were
    // tried.
    if (routes.empty()) {
        if (!reverseOnFailure) {
            end();
            return;
        }
        pairingLog().info("Falling back to reverse control TCP for the cube pull");
        listen(false);
        return;
    }
    const net::Endpoint route = routes.front();
    Routes rest(routes.begin() + 1, routes.end());
    pairingLog().info("Trying cube pull (route: {}, alternatives: {})", routeKind(route),
                      rest.size());
    connection_ = network_.makeConnection(route, plainPeerToPeer());
    const auto* dialled = connection_.get();
    // The limit runs from dialling to the acknowledgment, not just to the TCP connection. A route
    // with others behind it gets 1.3 s and the last one 3.0 s, so three silent routes take 5.6 s.
    setupLimit_ = scheduler_.after(rest.empty() ? kLastRouteLimit : kRouteLimit,
                                   lifetime_.guard([this, dialled, rest, reverseOnFailure] {
                                       if (isPull(dialled)) {
                                           pairingLog().error(
                                               "Cube pull did not receive an acknowledgment on this route");
                                           moveOn(rest, reverseOnFailure);
                                       }
                                   }));
    connection_->setStateHandler(
        lifetime_.guard([this, dialled, rest, reverseOnFailure](link::ConnectionState state,
                                                                std::optional<net::Error> error) {
            if (!isPull(dialled)) {
                return;
            }
            if (state == link::ConnectionState::Ready) {
                pairingLog().info("Cube pull TCP connected");
                const std::function<void()> failed = lifetime_.guard([this, dialled, rest, reverseOnFailure] {
                    if (isPull(dialled)) {
                        moveOn(rest, reverseOnFailure);
                    }
                });
                // The giving phone speaks first. Its challenge is bound into channel_, which then
                // makes the pull token and checks the acknowledgment, so both belong to this one
                // connection.
                connection_->receive(
                    kChallengeSize, lifetime_.guard([this, dialled, failed](const QByteArray& challenge,
                                                                            std::optional<net::Error> lost) {
                        if (!isPull(dialled)) {
                            return;
                        }
                        if (lost) {
                            failed();
                            return;
                        }
                        channel_ = proof_->boundTo(challenge);
                        const auto message = offer_->record.confirmsPairing ? PairingMessage::ConfirmedPull
                                                                            : PairingMessage::Pull;
                        // A failed send needs no handling here: without an acknowledgment,
                        // setupLimit_ moves on to the next route.
                        connection_->send(channel_->token(message), [](std::optional<net::Error>) {});
                        awaitAcknowledgment(std::nullopt, failed);
                    }));
            } else if (state == link::ConnectionState::Failed) {
                pairingLog().error("Cube pull connection failed: {}", errorText(error));
                moveOn(rest, reverseOnFailure);
            } else if (state == link::ConnectionState::Cancelled) {
                moveOn(rest, reverseOnFailure);
            }
        }));
    connection_->start();
}

void IncomingPull::moveOn(const Routes& rest, bool reverseOnFailure) {
    // After the acknowledgment a lost connection ends the pull; no other route is tried.
    if (acknowledged_) {
        end();
        return;
    }
    setupLimit_.cancel();
    if (auto failed = std::move(connection_)) {
        failed->setStateHandler(nullptr);
        failed->cancel();
    }
    // The next route brings its own challenge, so the proof bound to this one must not carry over.
    channel_.reset();
    connect(rest, reverseOnFailure);
}

// The reverse route: this phone listens and asks to be dialled back.

void IncomingPull::listen(bool directOnFailure) {
    // Each listening attempt gets a fresh nonce, and the source's tag has to match it.
    auto nonce = crypto::randomBytes(kReverseNonceSize);
    auto made = network_.makeListener(plainPeerToPeer(), 0);
    if (!nonce || std::holds_alternative<net::Error>(made)) {
        reverseFailed(directOnFailure);
        return;
    }
    reverseNonce_ = *nonce;
    reverseListener_ = std::shared_ptr<link::LinkListener>(std::move(std::get<0>(made)));
    const auto* listener = reverseListener_.get();
    reverseListener_->setStateHandler(lifetime_.guard(
        [this, listener, directOnFailure](link::ListenerState state, std::optional<net::Error>) {
            // stopListening() clears reverseListener_, so a stopped listener no longer matches and
            // its late states are ignored.
            if (listener != reverseListener_.get()) {
                return;
            }
            if (state == link::ListenerState::Ready) {
                advertise();
            } else if (state == link::ListenerState::Failed) {
                reverseFailed(directOnFailure);
            }
        }));
    reverseListener_->setConnectionHandler(
        lifetime_.guard([this, listener, directOnFailure](Connection connection) {
            if (listener == reverseListener_.get()) {
                authenticate(std::move(connection), directOnFailure);
            } else {
                connection->cancel();
            }
        }));
    // Covers the time until a source has authenticated; then stopListening() cancels it and
    // setupLimit_ allows 3 s more. The reverse route thus takes at most about 8 s to be
    // acknowledged or fail.
    reverseLimit_ = scheduler_.after(kReverseListenLimit, lifetime_.guard([this, listener, directOnFailure] {
        if (listener == reverseListener_.get()) {
            reverseFailed(directOnFailure);
        }
    }));
    reverseListener_->start();
}

// Runs once the listener is ready, when its port can be read. If there is no port or presence key,
// nothing is published and reverseLimit_ ends the wait.
void IncomingPull::advertise() {
    const auto port = reverseListener_->port();
    if (!port || identity_.presenceKey.isEmpty()) {
        return;
    }
    // The request is made from both the nonce and the port that go with it into the record.
    const QByteArray request = proof_->reverseRequest(reverseNonce_, *port);
    reverseListener_->setService(link::ServiceAdvert{
        coding::uuidText(QUuid::createUuid()), link::constants::text(link::constants::kCubeServiceType),
        pullRecord(identity_.id, identity_.name, offer_->key(), identity_.presenceKey, *port, request)});
    pairingLog().info("Waiting for source to connect to the reverse cube pull listener");
}

void IncomingPull::authenticate(Connection connection, bool directOnFailure) {
    // Connections that have not yet sent a valid tag are limited to 4 at a time; a fifth is
    // cancelled at once.
    if (reverseWaiting_.full()) {
        connection->cancel();
        return;
    }
    // The raw pointer serves only as a key to find the connection in the waiting list again.
    const auto* key = connection.get();
    reverseWaiting_.add(connection);
    const auto* listener = reverseListener_.get();
    connection->receive(
        kTagSize, lifetime_.guard([this, key, listener, directOnFailure](const QByteArray& tag,
                                                                         std::optional<net::Error> error) {
            Connection source = reverseWaiting_.take(key);
            if (!source) {
                return;
            }
            // The first source with a valid tag wins. A wrong tag costs only that connection, and
            // listening goes on for the others until the limit.
            if (error || listener != reverseListener_.get() || !offer_ || connection_ ||
                !proof_->matches(tag, PairingMessage::ReverseSource, reverseNonce_)) {
                source->cancel();
                return;
            }
            const QByteArray nonce = reverseNonce_;
            // The source was taken off the waiting list above, so clearing that list here does not
            // touch it. The nonce is copied for the acknowledgment check, which comes later.
            stopListening();
            connection_ = std::move(source);
            // This route has no challenge to bind to; the nonce given with each token ties the
            // exchange to this attempt instead.
            channel_ = proof_;
            pairingLog().info("Authenticated source on the reverse cube pull listener");
            const auto* accepted = connection_.get();
            setupLimit_ = scheduler_.after(kReverseAcknowledgmentLimit,
                                           lifetime_.guard([this, accepted, directOnFailure] {
                                               if (isPull(accepted)) {
                                                   reverseFailed(directOnFailure);
                                               }
                                           }));
            connection_->send(proof_->token(PairingMessage::ReversePull, nonce),
                              [](std::optional<net::Error>) {});
            awaitAcknowledgment(nonce, lifetime_.guard([this, accepted, directOnFailure] {
                if (isPull(accepted)) {
                    reverseFailed(directOnFailure);
                }
            }));
        }));
    connection->start();
}

// Cleans up whichever stage the reverse route had reached, be it listening or waiting for the
// acknowledgment.
void IncomingPull::reverseFailed(bool directOnFailure) {
    setupLimit_.cancel();
    stopListening();
    if (auto failed = std::move(connection_)) {
        failed->cancel();
    }
    if (!offer_) {
        return;
    }
    if (directOnFailure) {
        pairingLog().info("Falling back to direct control TCP for the cube pull");
        // Passing false keeps the direct route from falling back to the reverse one again, which
        // could go round forever.
        connect(offer_->routes, false);
    } else {
        end();
    }
}

// Leaves connection_ alone, so authenticate() can stop listening and still keep the source it
// accepted. The listener is moved out before it is cancelled, so its handlers already see a
// mismatch.
void IncomingPull::stopListening() {
    reverseLimit_.cancel();
    if (auto listener = std::move(reverseListener_)) {
        listener->cancel();
    }
    reverseWaiting_.clear();
}

// Both routes.

void IncomingPull::awaitAcknowledgment(std::optional<QByteArray> nonce, std::function<void()> failed) {
    // A nonce marks the reverse route and selects which acknowledgment is expected. `failed` holds
    // the route's own way on: moveOn() for direct, reverseFailed() for reverse.
    const auto* pull = connection_.get();
    connection_->receive(
        kTagSize,
        lifetime_.guard([this, pull, nonce, failed](const QByteArray& tag, std::optional<net::Error> error) {
            if (!isPull(pull)) {
                return;
            }
            const bool valid =
                !error && (nonce ? channel_->matches(tag, PairingMessage::ReversePullAcknowledgment, *nonce)
                                 : channel_->matches(tag, PairingMessage::PullAcknowledgment));
            if (!valid) {
                pairingLog().error("Cube pull acknowledgment missing (bytes: {}, EOF: {}, error: {})",
                                   tag.size(), error.has_value(), errorText(error));
                failed();
                return;
            }
            setupLimit_.cancel();
            acknowledged_ = true;
            reverse_ = nonce.has_value();
            pairingLog().info("Received cube pull acknowledgment (reverse: {})", reverse_);
            // The stored pull goes out before the commit, so the giving phone sees the last
            // position first. commitNow() must come last because it gives the connection away and
            // clears this object.
            if (const auto pending = std::exchange(pendingByte_, std::nullopt)) {
                send(*pending);
            }
            if (commitRequested_) {
                commitNow();
            }
        }));
}

void IncomingPull::track(double pull) {
    // After a commit request the pull is frozen, so no later movement can follow it.
    if (!offer_ || commitRequested_) {
        return;
    }
    const unsigned char byte = pullByte(pull);
    if (acknowledged_ && connection_) {
        send(byte);
    } else {
        // Only the newest value is kept: 0.2 and then 0.6 before the acknowledgment send a single
        // byte, 150.
        pendingByte_ = byte;
    }
}

void IncomingPull::send(unsigned char byte) {
    // Small movements often round to the same byte, as 0.500 and 0.501 both give 125, and need not
    // be sent twice.
    if (lastByte_ == byte) {
        return;
    }
    lastByte_ = byte;
    connection_->send(QByteArray(1, static_cast<char>(byte)), [](std::optional<net::Error>) {});
}

void IncomingPull::commit() {
    if (!offer_) {
        return;
    }
    // Set even before the acknowledgment, when awaitAcknowledgment() picks it up.
    commitRequested_ = true;
    if (acknowledged_ && connection_) {
        commitNow();
    }
}

// Needs an acknowledged pull, with connection_ and channel_ both set.
void IncomingPull::commitNow() {
    pairingLog().info("Committing cube pull");
    // Taking the connection out first keeps clear() from cancelling it. Without its state handler,
    // later state changes no longer reach this object.
    Connection committed = std::move(connection_);
    committed->setStateHandler(nullptr);
    // The proof and the kind of commit are read before clear() resets the fields they come from.
    // The reverse route takes precedence over the offer's confirmsPairing.
    const PairingProof proof = *channel_;
    const Commit next = reverse_                         ? Commit::ConfirmedReverse
                        : offer_->record.confirmsPairing ? Commit::ConfirmedDirect
                                                         : Commit::Unconfirmed;
    if (next != Commit::ConfirmedReverse) {
        // On the reverse route the commit byte leads this phone's listener reply instead.
        committed->send(QByteArray(1, static_cast<char>(kCommitByte)), [](std::optional<net::Error>) {});
    }
    // Clearing before the event leaves this object ready for another begin() from inside the
    // handler.
    clear();
    events_.committed(std::move(committed), proof, next);
}

bool IncomingPull::sendBack(std::function<void()> sent) {
    if (!acknowledged_ || !connection_) {
        return false;
    }
    const auto* pull = connection_.get();
    connection_->send(QByteArray(1, static_cast<char>(kSendBackByte)),
                      lifetime_.guard([this, pull, sent = std::move(sent)](std::optional<net::Error>) {
                          // `sent` is skipped if the pull was cleared or replaced while the byte
                          // was on its way.
                          if (isPull(pull)) {
                              sent();
                          }
                      }));
    return true;
}

} // namespace tavrin::pairing
