/*
 * Runs the control connection of one phone pairing as a chain of asynchronous sends and receives,
 * and starts the link's own pairing partway through. Unconfirmed pairings go from challenge to
 * claim token to acknowledgment, then leave the rest to the link. Confirmed ones exchange a
 * listener reply, Ready in both directions, Finish from the giving phone and Finished back.
 * acknowledge(), listen() and the two await methods dereference claim_ unchecked, so reserve() has
 * to come first; claim() calls it itself. Callbacks capture the raw connection pointer as an
 * identity to compare with claim_, not to reach the connection through it.
 */
#include "ClaimExchange.h"

#include "ControlConnections.h"
#include "PairingLog.h"
#include "link/connection/PhonePeerDiscovery.h"

namespace tavrin::pairing {
namespace {

const QString kListenerRejected = QStringLiteral("The other iPhone couldn\u2019t start pairing. Try again.");

std::string issueText(const std::optional<QString>& issue) {
    return issue ? issue->toStdString() : std::string("unknown");
}

// Shifts Unix seconds to the count the frames carry: 1000000000.0 becomes 21692800.0. A missing
// time stays missing instead of becoming a number that would read as a date.
std::optional<double> sinceReferenceDate(std::optional<double> unix) {
    if (!unix) {
        return std::nullopt;
    }
    return *unix - kReferenceDateUnix;
}

} // namespace

ClaimExchange::ClaimExchange(link::LinkNetwork& network, Scheduler& scheduler, PeerLink& link, Events events)
    : network_(network), scheduler_(scheduler), link_(link), events_(std::move(events)) {}

ClaimExchange::~ClaimExchange() {
    for (const auto& connection : {claim_, handedOver_}) {
        if (connection) {
            connection->cancel();
        }
    }
}

double ClaimExchange::now() const {
    return scheduler_.clock().unixTime();
}

// The limit covers the whole claim and is not restarted by later steps: under claim(), dialing,
// challenge and acknowledgment share 8 seconds. complete() and clear() stop it.
void ClaimExchange::reserve(Connection connection, double limit) {
    claim_ = std::move(connection);
    const auto* claim = claim_.get();
    // A timeout of an earlier claim is dropped with its handle; it would only have acted on its own claim.
    claimTimeout_ = scheduler_.after(limit, lifetime_.guard([this, claim] {
        if (isClaim(claim)) {
            pairingLog().error("Cube claim timed out");
            fail(std::nullopt, true);
        }
    }));
}

void ClaimExchange::clear() {
    claimTimeout_.cancel();
    // Emptying claim_ before the cancel below means a callback set off by that cancel already
    // fails isClaim(), so a deliberate end is not reported as a failure.
    auto claim = std::move(claim_);
    confirmation_.reset();
    if (claim) {
        claim->setStateHandler(nullptr);
        claim->cancel();
    }
}

// Only reports: claim_, confirmation_ and the timeout stay as they are, so the handler of the
// event has to call clear() if the connection should close.
void ClaimExchange::fail(std::optional<QString> message, bool cancelLink) {
    if (events_.failed) {
        events_.failed(std::move(message), cancelLink);
    }
}

// `failure` is captured as a bare pointer and read when the send ends, so it must outlive the
// call; the callers pass string literals. `message` is copied into the callback.
void ClaimExchange::sendOnClaim(const QByteArray& bytes, const char* failure, std::optional<QString> message,
                                bool cancelLink) {
    const auto* claim = claim_.get();
    claim_->send(
        bytes, lifetime_.guard([this, claim, failure, message, cancelLink](std::optional<net::Error> error) {
            if (error && isClaim(claim)) {
                pairingLog().error("{}: {}", failure, errorText(error));
                fail(message, cancelLink);
            }
        }));
}

// The state handler is installed before start() so that no state change is missed. A connection
// that fails or is cancelled before it is ready ends the claim with no message of its own.
void ClaimExchange::claim(const net::Endpoint& offer, const PairingProof& proof) {
    reserve(network_.makeConnection(offer, plainPeerToPeer()), kUnconfirmedClaimLimit);
    const auto* claim = claim_.get();
    claim_->setStateHandler(
        lifetime_.guard([this, claim, proof](link::ConnectionState state, std::optional<net::Error>) {
            if (!isClaim(claim)) {
                return;
            }
            if (state == link::ConnectionState::Ready) {
                claim_->setStateHandler(nullptr);
                // The challenge has to arrive before anything is sent, because the claim token is
                // made from the proof bound to it. The bound proof also checks the acknowledgment,
                // which ties both tags to this connection.
                claim_->receive(
                    kChallengeSize, lifetime_.guard([this, claim, proof](const QByteArray& challenge,
                                                                         std::optional<net::Error> error) {
                        if (!isClaim(claim)) {
                            return;
                        }
                        if (error) {
                            fail(std::nullopt, true);
                            return;
                        }
                        const PairingProof bound = proof.boundTo(challenge);
                        // A failed send is not handled here; the acknowledgment read that follows,
                        // or the claim timeout, ends the claim instead.
                        claim_->send(bound.token(PairingMessage::Claim), [](std::optional<net::Error>) {});
                        readAcknowledgment(bound);
                    }));
            } else if (state == link::ConnectionState::Failed || state == link::ConnectionState::Cancelled) {
                fail(std::nullopt, true);
            }
        }));
    claim_->start();
}

void ClaimExchange::awaitAcknowledgment(const PairingProof& proof) {
    readAcknowledgment(proof);
}

void ClaimExchange::readAcknowledgment(const PairingProof& proof) {
    const auto* claim = claim_.get();
    claim_->receive(kTagSize, lifetime_.guard([this, claim, proof](const QByteArray& data,
                                                                   std::optional<net::Error> error) {
        if (!isClaim(claim)) {
            return;
        }
        // The tag must check before the link starts dialing. In the beginPhonePairing() calls
        // here, the first flag is true on the phone that listens and the second is true for
        // confirmed pairings.
        if (!error && proof.matches(data, PairingMessage::Acknowledgment)) {
            if (link_.beginPhonePairing(proof.secret(), false, false, std::nullopt, nullptr)) {
                // Cleared before the event, so active() is already false when the handler runs and
                // it may reserve a new claim.
                clear();
                if (events_.handedToLink) {
                    events_.handedToLink();
                }
            } else {
                fail(link_.issue(), true);
            }
            return;
        }
        pairingLog().error("Legacy cube acknowledgment missing (bytes: {}, EOF: {}, error: {})", data.size(),
                           error.has_value(), errorText(error));
        fail(std::nullopt, true);
    }));
}

void ClaimExchange::acknowledge(const PairingProof& proof) {
    // The link starts before the acknowledgment goes out, since the other phone begins dialing as
    // soon as it has checked that tag.
    if (!link_.beginPhonePairing(proof.secret(), true, false, std::nullopt, nullptr)) {
        pairingLog().error("Could not prepare legacy iPhone pairing: {}", issueText(link_.issue()));
        fail(link_.issue(), true);
        return;
    }
    sendOnClaim(proof.token(PairingMessage::Acknowledgment), "Could not acknowledge cube claim", std::nullopt,
                true);
    // The other phone closes once it has the acknowledgment and dials the link's listener.
    const auto* claim = claim_.get();
    // No data is expected, so a byte, an end of stream and an error all count as the other phone
    // being done. The isClaim() check keeps a claim that was cleared meanwhile from being handed
    // over.
    claim_->receive(1, lifetime_.guard([this, claim](const QByteArray&, std::optional<net::Error>) {
        if (isClaim(claim)) {
            clear();
            if (events_.handedToLink) {
                events_.handedToLink();
            }
        }
    }));
}

void ClaimExchange::listen(const PairingProof& proof, bool outgoing) {
    confirmation_ = ClaimConfirmation{proof, outgoing};
    // On the reverse route the first byte ends the pull stream: the reply then goes out as 251
    // followed by the listener reply. The giving phone sends the reply alone.
    const QByteArray prefix = outgoing ? QByteArray() : QByteArray(1, static_cast<char>(kCommitByte));
    const auto* claim = claim_.get();
    // The port is known only once the listener is up, so the reply is sent from this callback and
    // not after the call. confirmation_ is set beforehand because the link may pair as soon as the
    // other phone dials in.
    const bool listening = link_.beginPhonePairing(
        proof.secret(), true, true, std::nullopt,
        lifetime_.guard([this, claim, prefix, proof](std::uint16_t port) {
            if (isClaim(claim)) {
                sendOnClaim(prefix + proof.listenerReply(port),
                            "Could not send iPhone pairing listener acknowledgment", std::nullopt, true);
            }
        }));
    if (listening) {
        receiveConfirmation();
        return;
    }
    const auto issue = link_.issue();
    pairingLog().error("Could not prepare iPhone pairing listener: {}", issueText(issue));
    // The link started nothing: the other phone is told, and there is nothing to undo here.
    sendOnClaim(prefix + proof.listenerReply(std::nullopt), "Could not reject the iPhone pairing", issue,
                false);
    // Waits for the other phone to close before reporting, so the rejection can reach it before
    // the owner drops the connection. The link's issue is copied earlier, as it may have changed
    // by then.
    claim_->receive(1, lifetime_.guard([this, claim, issue](const QByteArray&, std::optional<net::Error>) {
        if (isClaim(claim)) {
            fail(issue, false);
        }
    }));
}

void ClaimExchange::awaitListener(const PairingProof& proof, bool outgoing) {
    confirmation_ = ClaimConfirmation{proof, outgoing};
    const auto* claim = claim_.get();
    claim_->receive(
        kListenerReplySize,
        lifetime_.guard([this, claim, proof](const QByteArray& data, std::optional<net::Error> error) {
            if (!isClaim(claim)) {
                return;
            }
            // A short reply is refused before it is parsed, even when no error came with it.
            if (error || data.size() != kListenerReplySize) {
                pairingLog().error("iPhone pairing listener response ended before its acknowledgment (bytes: "
                                   "{}, EOF: {}, error: {})",
                                   data.size(), error.has_value(), errorText(error));
                fail(std::nullopt, true);
                return;
            }
            const auto reply = proof.readListenerReply(data);
            // Three outcomes are kept apart: a valid refusal gives the user a message, an
            // unreadable reply or port 0 ends without one, and an accepted port goes on to the
            // dialing below.
            if (reply && !reply->accepted) {
                fail(kListenerRejected, true);
                return;
            }
            if (!reply || reply->port == 0) {
                pairingLog().error("iPhone pairing listener returned an invalid acknowledgment");
                fail(std::nullopt, true);
                return;
            }
            // The listener's port is combined with the route of the control connection. Without an
            // endpoint the link is still started and has to find the other phone by discovery.
            const auto endpoint = link::PhonePeerDiscovery::endpoint(*claim_, reply->port);
            pairingLog().info("Starting iPhone pairing TLS client (route: {})",
                              endpoint ? routeKind(*endpoint) : std::string("discovery"));
            if (link_.beginPhonePairing(proof.secret(), false, true, endpoint, nullptr)) {
                receiveConfirmation();
            } else {
                fail(link_.issue(), true);
            }
        }));
}

// Does nothing for unconfirmed pairings, or once complete() has reset confirmation_. Call it once
// per claim: a second Ready frame does not fit the other phone's state and would end the pairing
// there.
void ClaimExchange::linkPaired() {
    if (!claim_ || !confirmation_) {
        return;
    }
    confirmation_->locallyReady = true;
    sendOnClaim(confirmation_->proof.confirmationFrame(PairingMessage::Ready, std::nullopt),
                "Could not send iPhone pairing confirmation", std::nullopt, true);
    // If the other phone's Ready came first, this is the step that sends Finish; otherwise
    // receiveConfirmation() does it later. Ready is queued above, so it precedes Finish on the
    // connection.
    finishIfReady();
}

// Called from both places where a ready flag turns true, so the order of the two does not matter.
// A set closeAt means Finish has gone out and blocks a second one.
void ClaimExchange::finishIfReady() {
    auto& confirmation = *confirmation_;
    if (!confirmation.outgoing || !confirmation.locallyReady || !confirmation.peerReady ||
        confirmation.closeAt) {
        return;
    }
    // The time is stored because Finished must echo it. At 1000000000.0 Unix seconds closeAt is
    // 1000000000.18, and the frame carries 21692800.18.
    confirmation.closeAt = now() + kPairingCloseDelay;
    sendOnClaim(confirmation.proof.confirmationFrame(PairingMessage::Finish,
                                                     sinceReferenceDate(confirmation.closeAt)),
                "Could not send iPhone pairing confirmation", std::nullopt, true);
}

// Reads one frame, and reads again only after a valid Ready. Which frame is acceptable depends on
// the flags, so a repeated or early one falls through to the failure at the end.
void ClaimExchange::receiveConfirmation() {
    const auto* claim = claim_.get();
    claim_->receive(kConfirmationFrameSize, lifetime_.guard([this, claim](const QByteArray& data,
                                                                          std::optional<net::Error> error) {
        if (!isClaim(claim) || !confirmation_) {
            return;
        }
        // These references point into confirmation_, which complete() and clear() reset, so
        // nothing may use them after a call that can lead there.
        auto& confirmation = *confirmation_;
        const auto& proof = confirmation.proof;
        if (!error && !confirmation.peerReady &&
            proof.matchesConfirmation(data, PairingMessage::Ready, std::nullopt)) {
            confirmation.peerReady = true;
            finishIfReady();
            // Checked again because finishIfReady() sends on the claim, and a failure there may
            // have made the owner clear it.
            if (isClaim(claim)) {
                receiveConfirmation();
            }
            return;
        }
        // The giving phone accepts Finished only with the exact time it sent, which shows that
        // both phones hold the same closing time.
        if (!error && confirmation.outgoing && confirmation.closeAt &&
            proof.matchesConfirmation(data, PairingMessage::Finished,
                                      sinceReferenceDate(confirmation.closeAt))) {
            complete();
            return;
        }
        // The giving phone sends Finish only after this phone's Ready, so locallyReady is already
        // set when a proper Finish arrives. A frame without a valid date drops to the failure
        // below.
        if (!error && !confirmation.outgoing && confirmation.locallyReady && confirmation.peerReady &&
            !confirmation.closeAt) {
            if (const auto closeAt = proof.finishDate(data)) {
                acknowledgeCompletion(*closeAt + kReferenceDateUnix);
                return;
            }
        }
        pairingLog().error("iPhone pairing confirmation ended (bytes: {}, EOF: {}, error: {})", data.size(),
                           error.has_value(), errorText(error));
        fail(std::nullopt, true);
    }));
}

// The receiving phone completes only after its Finished frame was sent without error; until then
// the pairing can still fail and the timeout still runs.
void ClaimExchange::acknowledgeCompletion(double closeAt) {
    confirmation_->closeAt = closeAt;
    const auto* claim = claim_.get();
    const QByteArray frame =
        confirmation_->proof.confirmationFrame(PairingMessage::Finished, sinceReferenceDate(closeAt));
    claim_->send(frame, lifetime_.guard([this, claim](std::optional<net::Error> error) {
        if (!isClaim(claim)) {
            return;
        }
        if (error) {
            pairingLog().error("Could not confirm iPhone pairing completion: {}", errorText(error));
            fail(std::nullopt, true);
            return;
        }
        // The giving phone closes the connection once it has completed too; until then it stays open.
        handedOver_ = claim_;
        complete();
        // claim_ is empty by now, so this callback cannot use isClaim(). Moving the pointer out
        // empties handedOver_ and releases the connection after the cancel.
        handedOver_->receive(1, lifetime_.guard([this](const QByteArray&, std::optional<net::Error>) {
            if (auto done = std::move(handedOver_)) {
                done->cancel();
            }
        }));
    }));
}

// Needs confirmation_ to be set. Its contents are moved out first, so the event handler finds no
// confirmation left while the secret and closing time are still at hand.
void ClaimExchange::complete() {
    const auto confirmation = std::move(*confirmation_);
    claimTimeout_.cancel();
    // The giving phone keeps claim_, so active() stays true there until clear() closes the
    // connection, and that close is what the receiving phone waits for.
    if (!confirmation.outgoing) {
        // Kept open in handedOver_ until the giving phone closes it.
        claim_.reset();
    }
    confirmation_.reset();
    // The link is told to keep the pairing before the event, so the handler can rely on that
    // having been done.
    link_.confirmPhonePairing(confirmation.proof.secret());
    if (events_.completed) {
        events_.completed(confirmation.closeAt);
    }
}

} // namespace tavrin::pairing
