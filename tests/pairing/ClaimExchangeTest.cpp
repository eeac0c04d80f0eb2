// The claim's exchange with a raw other phone: the listener reply, the confirmation frames and what
// either side refuses.

#include "pairing/ClaimExchange.h"

#include "ProofFixture.h"
#include "ScriptedNetwork.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace tavrin::pairing {
namespace {

// Puts a ClaimExchange on one end of an in-memory connection and lets the test write and read raw
// bytes on the other, so that badly formed replies and frames can be sent as easily as good ones.
// The callbacks only record what they are told, except that a failure also clears the claim.
class ClaimExchangeTest : public ::testing::Test {
protected:
    ManualScheduler scheduler;
    link::test::MemoryNetwork network{scheduler};
    FakePeerLink link;
    testing::ProofPair keys;
    PairingProof proof = keys.giving();
    // Each entry holds the message for the user, if there is one, and whether the link is to be
    // cancelled.
    std::vector<std::pair<std::optional<QString>, bool>> failures;
    std::vector<std::optional<double>> completions;
    // Takes the network, scheduler and link by name from the members above, so these must stay
    // declared before it.
    ClaimExchange claims{network,
                         scheduler,
                         link,
                         {[this](std::optional<double> closeAt) { completions.push_back(closeAt); },
                          [this](std::optional<QString> message, bool cancelLink) {
                              // Clearing the claim inside the callback is the owner's part of a
                              // failure. The later checks that the claim is no longer active
                              // depend on it.
                              failures.emplace_back(std::move(message), cancelLink);
                              claims.clear();
                          },
                          [] {}}};
    std::unique_ptr<link::LinkListener> listener;
    std::shared_ptr<link::LinkConnection> accepted;
    std::shared_ptr<link::LinkConnection> peer; // the other phone, driven by the test

    // The claim is this phone's end of a connection to the raw other phone.
    void SetUp() override {
        // Also called from inside tests to get a fresh connection once a claim has ended. Port 0
        // asks for a free port, so the real one has to be read from the listener afterwards.
        listener = std::move(std::get<0>(network.makeListener(link::TlsSettings{}, 0)));
        listener->setConnectionHandler([this](std::shared_ptr<link::LinkConnection> connection) {
            accepted = std::move(connection);
            accepted->start();
        });
        listener->start();
        // The listener's start has to be processed before its port can be read for the connection
        // below.
        scheduler.runDue();
        peer = network.makeConnection(
            net::HostPort{*net::Host::parse(QStringLiteral("127.0.0.1")), *listener->port()},
            link::TlsSettings{});
        peer->start();
        // Lets the connection arrive, so that `accepted` is set before it is handed to the claim.
        // The claim's time limit counts from the reserve() that follows.
        scheduler.advance(0.01);
        claims.reserve(accepted, kConfirmedClaimLimit);
    }

    // The clock moves 10 ms with each send and each read, because delivery needs the scheduler to
    // run. Tests that compare times have to allow for that.
    void send(const QByteArray& bytes) {
        peer->send(bytes, [](std::optional<net::Error>) {});
        scheduler.advance(0.01);
    }
    QByteArray read(std::size_t bytes) {
        QByteArray received;
        peer->receive(bytes, [&](const QByteArray& data, std::optional<net::Error>) { received = data; });
        scheduler.advance(0.01);
        return received;
    }
    // Builds a frame with the proof's own code for whatever time is given. A refusal of such a
    // frame is then due to its time or kind and not to a bad tag.
    static QByteArray stampedFrame(const PairingProof& by, PairingMessage message, double secondsSince2001) {
        return by.confirmationFrame(message, secondsSince2001);
    }
    // The general failure: no text of its own, and the link is cancelled.
    const std::pair<std::optional<QString>, bool> kConnectFailure{std::nullopt, true};
};

TEST_F(ClaimExchangeTest, TheDiallingPhoneRefusesEveryReplyButAValidPort) {
    const auto ack = [&](std::uint16_t port) { return proof.listenerReply(port); };
    // Built by hand, with the token computed over the same two zero bytes, so the tag is right and
    // the port is the only thing left to refuse.
    QByteArray portZero =
        QByteArray(2, '\0') + proof.token(PairingMessage::Acknowledgment, QByteArray(2, '\0'));
    // `closes` makes the peer hang up after the reply: a reply that is too short could still be
    // growing, and only the end of the connection settles it. An explicit rejection is the one
    // case that brings a message for the user.
    struct Case {
        const char* name;
        QByteArray reply;
        bool closes;
        std::optional<std::pair<std::optional<QString>, bool>> failure;
    };
    const Case cases[] = {
        {"33 bytes, then closed", ack(4000).left(33), true, kConnectFailure},
        {"port 0 with a valid acknowledgment", portZero, false, kConnectFailure},
        {"rejected", proof.listenerReply(std::nullopt), false,
         std::pair{std::optional(QStringLiteral("The other iPhone couldn\u2019t start pairing. Try again.")),
                   true}},
        {"another offer's tag", keys.receiving().boundTo("x").listenerReply(4000), false, kConnectFailure},
        {"valid", ack(4000), false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        failures.clear();
        link.began.clear();
        // The first case uses the connection made before the test. A failing case drops `accepted`
        // at its end, so the next one gets a new connection and a newly reserved claim.
        if (!accepted) {
            SetUp();
        }
        claims.awaitListener(proof, false);
        send(c.reply);
        if (c.closes) {
            peer->cancel();
            scheduler.advance(0.01);
        }
        if (c.failure) {
            ASSERT_EQ(failures.size(), 1u);
            EXPECT_EQ(failures[0], *c.failure);
            EXPECT_TRUE(link.began.empty());
            EXPECT_FALSE(claims.active());
            accepted.reset();
        } else {
            EXPECT_TRUE(failures.empty());
            ASSERT_EQ(link.began.size(), 1u);
            // The claim dials rather than listens. The reply carries only the port, 4000, so the
            // host in the endpoint has to come from the connection it arrived on.
            EXPECT_FALSE(link.began[0].listens);
            EXPECT_TRUE(link.began[0].requiresConfirmation);
            EXPECT_EQ(link.began[0].endpoint,
                      net::Endpoint(net::HostPort{*net::Host::parse(QStringLiteral("127.0.0.1")), 4000}));
        }
    }
}

TEST_F(ClaimExchangeTest, TheGivingPhoneListensSendsFinishOnceBothAreReadyAndCompletesOnTheSameTime) {
    // The giving phone's order is fixed here: it first has the link listen, and only when a port
    // is known, 52000, does it send the reply that names it.
    claims.listen(proof, true);
    ASSERT_EQ(link.began.size(), 1u);
    EXPECT_TRUE(link.began[0].listens);
    link.listenerReady(52000);
    EXPECT_EQ(read(kListenerReplySize), proof.listenerReply(52000));
    send(proof.confirmationFrame(PairingMessage::Ready, std::nullopt));
    EXPECT_TRUE(failures.empty());
    // Taken just before linkPaired(), because the reads below move the clock and the close time is
    // counted from the moment both sides are ready.
    const double pairedAt = scheduler.clock().unixTime();
    claims.linkPaired(); // both are ready now: finish follows ready at once
    EXPECT_TRUE(proof.matchesConfirmation(read(kConfirmationFrameSize), PairingMessage::Ready, std::nullopt));
    const QByteArray finish = read(kConfirmationFrameSize);
    const auto closeAt = proof.finishDate(finish);
    ASSERT_TRUE(closeAt);
    // The frame counts seconds from the reference date, so kReferenceDateUnix is added before
    // comparing with Unix time.
    EXPECT_DOUBLE_EQ(*closeAt + kReferenceDateUnix, pairedAt + kPairingCloseDelay);

    // One bit off in the close time is not the same close time.
    QByteArray almost = finish.left(kTimestampSize);
    // Flips the lowest bit of one byte in the time. The token below is computed over the changed
    // bytes, so the tag matches its frame and only the difference from the time sent in finish can
    // cause the refusal.
    almost[7] = static_cast<char>(almost[7] ^ 1);
    send(almost + proof.token(PairingMessage::Finished, almost));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], kConnectFailure);
    EXPECT_TRUE(completions.empty());
}

TEST_F(ClaimExchangeTest, TheGivingPhoneCompletesOnFinishedWithItsCloseTime) {
    claims.listen(proof, true);
    link.listenerReady(52000);
    read(kListenerReplySize);
    // The link pairs before the peer's ready arrives, the reverse of the test above. Only the
    // ready frame goes out at this point; finish follows once the peer's ready has come in.
    claims.linkPaired();
    read(kConfirmationFrameSize);
    send(proof.confirmationFrame(PairingMessage::Ready, std::nullopt));
    const auto closeAt = proof.finishDate(read(kConfirmationFrameSize));
    ASSERT_TRUE(closeAt);
    // Echoes the close time from finish unchanged. The completion gets it as Unix time, and the
    // link is told once that the pairing with this secret is confirmed.
    send(proof.confirmationFrame(PairingMessage::Finished, *closeAt));
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0], *closeAt + kReferenceDateUnix);
    ASSERT_EQ(link.confirmed.size(), 1u);
    EXPECT_EQ(link.confirmed[0], proof.secret());
}

TEST_F(ClaimExchangeTest, TheReceivingPhoneRefusesFramesThatDoNotFit) {
    const double inf = std::numeric_limits<double>::infinity();
    // A case plays its frames in order after the listener reply. `pairedFirst` decides whether
    // this phone's own link is ready before they arrive, since a finish is valid only when both
    // sides are. The bad times are those that are not finite or not after the reference date.
    struct Case {
        const char* name;
        bool pairedFirst;
        std::vector<QByteArray> frames;
        bool closes;
        bool completes;
    };
    const QByteArray ready = proof.confirmationFrame(PairingMessage::Ready, std::nullopt);
    const Case cases[] = {
        {"ready twice", true, {ready, ready}, false, false},
        {"finish before this link paired",
         false,
         {ready, stampedFrame(proof, PairingMessage::Finish, 1000)},
         false,
         false},
        {"finish at NaN",
         true,
         {ready, stampedFrame(proof, PairingMessage::Finish, std::nan(""))},
         false,
         false},
        {"finish at infinity", true, {ready, stampedFrame(proof, PairingMessage::Finish, inf)}, false, false},
        {"finish at the reference date",
         true,
         {ready, stampedFrame(proof, PairingMessage::Finish, 0)},
         false,
         false},
        {"finish before the reference date",
         true,
         {ready, stampedFrame(proof, PairingMessage::Finish, -5)},
         false,
         false},
        {"a truncated frame",
         true,
         {ready, stampedFrame(proof, PairingMessage::Finish, 1000).left(39)},
         true,
         false},
        {"finished instead of finish",
         true,
         {ready, stampedFrame(proof, PairingMessage::Finished, 1000)},
         false,
         false},
        {"a valid finish", true, {ready, stampedFrame(proof, PairingMessage::Finish, 1000)}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        failures.clear();
        completions.clear();
        if (!accepted) {
            SetUp();
        }
        claims.awaitListener(proof, false);
        send(proof.listenerReply(4000));
        if (c.pairedFirst) {
            claims.linkPaired();
            // Takes this phone's own ready frame off the connection, so that the read in the
            // completing case gets the finished frame.
            read(kConfirmationFrameSize);
        }
        for (const auto& frame : c.frames) {
            send(frame);
        }
        // The truncated frame is one whose missing bytes might still come, so it fails only when
        // the peer hangs up.
        if (c.closes) {
            peer->cancel();
            scheduler.advance(0.01);
        }
        // A finish at 1000 seconds completes at 1000 + kReferenceDateUnix and is answered with a
        // finished frame carrying the same 1000. That is the echo the giving phone compares with
        // its own time.
        if (c.completes) {
            EXPECT_TRUE(failures.empty());
            ASSERT_EQ(completions.size(), 1u);
            EXPECT_EQ(completions[0], 1000 + kReferenceDateUnix);
            EXPECT_TRUE(
                proof.matchesConfirmation(read(kConfirmationFrameSize), PairingMessage::Finished, 1000.0));
        } else {
            // A refusal must be reported exactly once and must not also complete the claim.
            EXPECT_TRUE(completions.empty());
            ASSERT_EQ(failures.size(), 1u);
            EXPECT_EQ(failures[0], kConnectFailure);
        }
        // Dropped after every case, completed or failed, so that no state of one exchange reaches
        // the next.
        accepted.reset();
    }
}

TEST_F(ClaimExchangeTest, AClaimThatDoesNotFinishInTimeFailsAndALateTimeoutDoesNothing) {
    claims.listen(proof, true);
    // Stops 0.1 seconds short of the limit, and the next step goes 0.1 past it, so the failure is
    // pinned to that window.
    scheduler.advance(kConfirmedClaimLimit - 0.1);
    EXPECT_TRUE(failures.empty());
    scheduler.advance(0.2);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], kConnectFailure);

    SetUp();
    claims.reserve(accepted, 1); // replaced by a newer claim at once
    SetUp();
    claims.reserve(accepted, kConfirmedClaimLimit);
    // Passes the 1 second limit of the replaced claim but not the longer one of the current claim.
    // The count stays at the single failure from the first half.
    scheduler.advance(2);
    EXPECT_EQ(failures.size(), 1u) << "the replaced claim's limit acts on nothing";
}

// Covers the path where the claim dials the offering phone itself instead of being given an
// accepted connection, so the fixture is not used. The order is challenge, claim tag,
// acknowledgment, and only then does the link begin.
TEST(LegacyClaimTest, TheClaimReadsTheChallengeAndDialsTheListenerOnceAcknowledged) {
    ManualScheduler scheduler;
    link::test::MemoryNetwork network{scheduler};
    FakePeerLink link;
    const testing::ProofPair keys;
    const PairingProof proof = keys.receiving();
    int handed = 0;
    std::vector<std::optional<QString>> failures;
    ClaimExchange claims{
        network,
        scheduler,
        link,
        {[](std::optional<double>) {},
         [&](std::optional<QString> message, bool) { failures.push_back(std::move(message)); },
         [&] { ++handed; }}};
    auto listener = std::move(std::get<0>(network.makeListener(link::TlsSettings{}, 0)));
    std::shared_ptr<link::LinkConnection> offerSide;
    QByteArray claimTag;
    const QByteArray challenge(kChallengeSize, '\x5a');
    listener->setConnectionHandler([&](std::shared_ptr<link::LinkConnection> connection) {
        offerSide = std::move(connection);
        // Plays the offering phone: it sends the challenge as soon as the connection is ready and
        // acknowledges after the claim's tag has come in. The tag is only stored here and is
        // checked once the exchange is over.
        offerSide->setStateHandler([&](link::ConnectionState state, std::optional<net::Error>) {
            if (state == link::ConnectionState::Ready) {
                offerSide->send(challenge, [](std::optional<net::Error>) {});
                offerSide->receive(kTagSize, [&](const QByteArray& tag, std::optional<net::Error>) {
                    claimTag = tag;
                    // The acknowledgment is bound to the same challenge, using the giving side's
                    // keys, as the claim holds the receiving side's.
                    offerSide->send(keys.giving().boundTo(challenge).token(PairingMessage::Acknowledgment),
                                    [](std::optional<net::Error>) {});
                });
            }
        });
        offerSide->start();
    });
    listener->start();
    scheduler.runDue();
    claims.claim(net::HostPort{*net::Host::parse(QStringLiteral("127.0.0.1")), *listener->port()}, proof);
    EXPECT_TRUE(claims.active());
    // The claim is active from the call on, but its messages need the scheduler; 0.05 seconds is
    // enough for the whole exchange.
    scheduler.advance(0.05);
    // The tag must match a proof bound to this challenge, which shows that the claim read the
    // challenge before answering.
    EXPECT_TRUE(keys.giving().boundTo(challenge).matches(claimTag, PairingMessage::Claim));
    ASSERT_EQ(link.began.size(), 1u);
    EXPECT_FALSE(link.began[0].listens);
    // Unlike the claims above, this one begins the link without asking for confirmation frames,
    // and hands over as soon as the acknowledgment is in.
    EXPECT_FALSE(link.began[0].requiresConfirmation);
    EXPECT_EQ(link.began[0].secret, proof.secret());
    EXPECT_EQ(handed, 1);
    EXPECT_FALSE(claims.active()) << "the link carries the pairing from here";
    EXPECT_TRUE(failures.empty());
}

} // namespace
} // namespace tavrin::pairing
