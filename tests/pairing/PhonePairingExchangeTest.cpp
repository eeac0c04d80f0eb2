// Two phones hand the cube over on the in-memory network with their real phone-peer links: the pull,
// the commit, who listens, the confirmation and its close time, and the pull stream's bytes and limits.

#include "LinkedPhone.h"
#include "PairingNetwork.h"
#include "ProofFixture.h"
#include "ScriptedNetwork.h"

#include <gtest/gtest.h>

namespace tavrin::pairing {
namespace {

// A phone whose pairing controller sees the network through a firewall.
struct FirewalledPhone {
    // Must come before `phone`, whose pairing controller keeps using this network. The phone's
    // link gets the plain memory network instead, so blocking inbound connections affects the
    // pairing's listeners and not the link's.
    testing::InboundFirewall network;
    testing::LinkedPhone phone;
    // Shortcuts into `phone`, which owns both objects. They are declared after it because their
    // initialisers read it.
    link::TavrinLink* link = phone.link.get();
    PhonePeerPairing& pairing = phone.pairing;

    FirewalledPhone(ManualScheduler& scheduler, link::test::MemoryNetwork& memory, const QString& name)
        : network(memory), phone(scheduler, memory, network, name) {}
};

class PhonePairingExchangeTest : public ::testing::Test {
protected:
    // One clock and one network serve both phones. Nothing moves until a test advances the
    // scheduler, so what is done between two advances happens at the same instant for both.
    ManualScheduler scheduler;
    link::test::MemoryNetwork memory{scheduler};
    FirewalledPhone anna{scheduler, memory, QStringLiteral("Anna")};
    FirewalledPhone ben{scheduler, memory, QStringLiteral("Ben")};

    // Anna parks a cube pulled to 0.8; it goes to Ben, the only phone near her.
    Offer offerToBen() {
        // Gives the two phones time to discover each other before the cube is parked.
        scheduler.advance(0.01);
        EXPECT_TRUE(anna.pairing.beginNearbyPairing(0.5, std::nullopt, 0.8));
        // The giving phone first collects the phones near it for this long. With Ben alone in
        // reach it needs no choice, and the offer is on his list just after.
        scheduler.advance(PhonePeerPairing::kNearbyCollection + 0.01);
        EXPECT_EQ(ben.pairing.offers().size(), 1u);
        const Offer offer = ben.pairing.offers().at(0);
        ben.pairing.setVisibleOffer(offer.key());
        return offer;
    }

    // A connection to the offer's listener that speaks for Ben with his proof of the offer, bound to the
    // challenge the listener sent.
    struct Control {
        // The connection and the one proof that fits it. A tag made from the proof of another
        // connection is refused, so the two are kept together.
        std::shared_ptr<link::LinkConnection> connection;
        PairingProof proof;
        link::LinkConnection* operator->() const { return connection.get(); }
        link::LinkConnection& operator*() const { return *connection; }
    };
    // Connects and then sends nothing, which occupies one of the listener's waiting places until
    // its time is up.
    std::shared_ptr<link::LinkConnection> silent(const Offer& offer) {
        auto connection = memory.makeConnection(offer.routes.front(), link::TlsSettings{});
        connection->start();
        return connection;
    }
    // Plays the receiving phone by hand, so a test can send single tags and bytes that the real
    // controller would not.
    Control dial(const Offer& offer) {
        auto connection = silent(offer);
        QByteArray challenge;
        // The challenge has to be read first: the listener sends it ahead of everything else, and
        // the later reads of a test should start behind it. The callback writes to a local, which
        // works because the advance below completes the read before the function returns.
        connection->receive(kChallengeSize,
                            [&](const QByteArray& data, std::optional<net::Error>) { challenge = data; });
        scheduler.advance(0.01);
        EXPECT_EQ(challenge.size(), kChallengeSize);
        return {connection, ben.pairing.proofFor(offer)->boundTo(challenge)};
    }
    static void send(link::LinkConnection& connection, const QByteArray& bytes) {
        connection.send(bytes, [](std::optional<net::Error>) {});
    }
    // Whether the other end has closed: a read that completes with an error.
    struct Watch {
        bool closed = false;
        QByteArray received;
    };
    // The result is shared between the caller and the callback, so the read may complete after the
    // caller has dropped it. One call makes one read: once that has delivered its bytes, a later
    // close is no longer noticed.
    static std::shared_ptr<Watch> watch(link::LinkConnection& connection, std::size_t bytes) {
        auto seen = std::make_shared<Watch>();
        connection.receive(bytes, [seen](const QByteArray& data, std::optional<net::Error> error) {
            seen->received = data;
            seen->closed = error.has_value();
        });
        return seen;
    }
};

TEST_F(PhonePairingExchangeTest, APulledCubeIsConfirmedOnBothPhonesWithTheGivingPhonesCloseTime) {
    const Offer offer = offerToBen();
    ASSERT_TRUE(offer.record.supportsLivePull && offer.record.confirmsPairing);
    ASSERT_TRUE(ben.pairing.beginIncomingPull(offer));
    EXPECT_FALSE(ben.pairing.beginIncomingPull(offer)) << "one pull at a time";
    // No time has passed since the pull began, so neither position can have left yet. The second
    // replaces the first, and Anna sees 0.5 without having been at 0.3.
    ben.pairing.trackIncomingPull(0.3);
    ben.pairing.trackIncomingPull(0.5); // before the acknowledgment: only the latest goes out
    scheduler.advance(0.01);
    EXPECT_EQ(anna.pairing.remotePull(), 0.5);
    // Positions beyond the end are held at the end, so 1.7 arrives as 1.0.
    ben.pairing.trackIncomingPull(1.7);
    scheduler.advance(0.01);
    EXPECT_EQ(anna.pairing.remotePull(), 1.0);

    // Kept to be compared with the link's code further down.
    const QString secret = ben.pairing.proofFor(offer)->secret();
    // The giving phone sends `finish` once both links have paired, the later of the two.
    double bothPairedAt = 0;
    // Each completion overwrites the time, so what remains is the later of the two.
    for (auto* phone : {&anna, &ben}) {
        QObject::connect(phone->link, &link::TavrinLink::pairingCompleted,
                         [&] { bothPairedAt = scheduler.clock().unixTime(); });
    }
    ASSERT_TRUE(ben.pairing.accept(offer, std::nullopt));
    EXPECT_TRUE(ben.pairing.completing());
    EXPECT_FALSE(ben.pairing.accept(offer, std::nullopt)) << "already completing";
    // Ben must not bring up his link yet: until the reply arrives he does not know whether he is
    // to dial the other phone or to listen.
    EXPECT_EQ(ben.link->status(), link::Status::Unpaired) << "the link waits for the listener's reply";
    scheduler.advance(5.0);
    ASSERT_TRUE(anna.pairing.receivedCube());
    ASSERT_TRUE(ben.pairing.receivedCube());
    const auto& given = *anna.pairing.receivedCube();
    const auto& taken = *ben.pairing.receivedCube();
    EXPECT_EQ(given.id, offer.key());
    EXPECT_EQ(taken.id, offer.key());
    EXPECT_TRUE(given.outgoing);
    EXPECT_FALSE(taken.outgoing);
    ASSERT_TRUE(given.closeAt);
    EXPECT_EQ(given.closeAt, taken.closeAt) << "both close at the giving phone's time";
    // The close time is counted from the moment both links had paired. The 0.01 s above it leaves
    // room for the last messages to be delivered.
    EXPECT_GE(*given.closeAt, bothPairedAt + kPairingCloseDelay);
    EXPECT_LE(*given.closeAt, bothPairedAt + kPairingCloseDelay + 0.01);

    EXPECT_EQ(anna.link->status(), link::Status::Connected);
    EXPECT_EQ(ben.link->status(), link::Status::Connected);
    EXPECT_EQ(anna.link->pairedKey(), ben.link->pairedKey());
    // The links pair with the secret that both phones derived from the offer's keys, so no code
    // has to be typed or sent.
    EXPECT_EQ(anna.link->pairedKey()->code(), secret);
    EXPECT_FALSE(anna.pairing.completing());
    EXPECT_FALSE(ben.pairing.completing());
    EXPECT_FALSE(anna.pairing.discovering());
}

TEST_F(PhonePairingExchangeTest, AReceivingPhoneThatCannotReachTheOfferIsDialledBackAndListensForTheLink) {
    anna.network.blocksInbound = true; // Anna's listeners let nothing in
    const Offer offer = offerToBen();
    ASSERT_EQ(offer.record.reversePull, ReversePull::Fallback);
    std::vector<double> pulls;
    // `changed` is emitted for other reasons too, so a position is noted when it differs from the
    // last one noted.
    QObject::connect(&anna.pairing, &PhonePeerPairing::changed, [&] {
        if (anna.pairing.remotePull() && (pulls.empty() || pulls.back() != *anna.pairing.remotePull())) {
            pulls.push_back(*anna.pairing.remotePull());
        }
    });
    ASSERT_TRUE(ben.pairing.beginIncomingPull(offer));
    // Ben has no connection at this point. The position and the release are both kept and go out
    // once Anna has dialled him, position first.
    ben.pairing.trackIncomingPull(0.4);
    ASSERT_TRUE(ben.pairing.accept(offer, std::nullopt)) << "released before the acknowledgment";
    ben.pairing.trackIncomingPull(0.9); // after the release nothing more is sent
    // Long enough for the direct routes to fail, for the reverse route to take over and for both
    // links to pair afterwards.
    scheduler.advance(15.0);
    EXPECT_EQ(pulls, (std::vector{0.8, 0.4})) << "the cube started where Anna left it, then the pending byte";
    ASSERT_TRUE(anna.pairing.receivedCube());
    ASSERT_TRUE(ben.pairing.receivedCube());
    EXPECT_EQ(anna.pairing.receivedCube()->closeAt, ben.pairing.receivedCube()->closeAt);
    EXPECT_EQ(ben.link->status(), link::Status::Connected);
    EXPECT_EQ(anna.link->pairedKey(), ben.link->pairedKey());
}

TEST_F(PhonePairingExchangeTest, PullBytesMoveTheGivingPhonesCubeUntilTheStreamEnds) {
    const Offer offer = offerToBen();
    struct Case {
        // One byte sent on the pull stream, with what the giving phone must show after it.
        unsigned char byte;
        std::optional<double> remotePull;
        bool pulling;
        bool parked;
    };
    // Position bytes are divided by 250, so 125 is 0.5, and sending it twice changes nothing. 253
    // is not a position: it ends the pull, while the offer stays parked.
    const Case cases[] = {
        {0, 0.0, true, true},   {125, 0.5, true, true},           {125, 0.5, true, true},
        {250, 1.0, true, true}, {253, std::nullopt, false, true}, // ends like a closed connection: the offer
                                                                  // is open again
    };
    auto pull = dial(offer);
    // The tag opens the stream, and the bytes after it are read as pull bytes. The listener
    // answers a good tag with its own acknowledgment, which proves that it holds the offer's key.
    send(*pull, pull.proof.token(PairingMessage::ConfirmedPull));
    const auto acknowledgment = watch(*pull, kTagSize);
    scheduler.advance(0.01);
    EXPECT_TRUE(pull.proof.matches(acknowledgment->received, PairingMessage::PullAcknowledgment));
    EXPECT_EQ(anna.pairing.remotePull(), 0.8) << "the cube starts where Anna left it";
    for (const auto& c : cases) {
        send(*pull, QByteArray(1, static_cast<char>(c.byte)));
        scheduler.advance(0.01);
        EXPECT_EQ(anna.pairing.remotePull(), c.remotePull) << int(c.byte);
        EXPECT_EQ(anna.pairing.parking().has_value(), c.parked) << int(c.byte);
    }

    // A second pull may start now; 252 sends the cube back.
    auto again = dial(offer);
    send(*again, again.proof.token(PairingMessage::Pull));
    scheduler.advance(0.01);
    send(*again, QByteArray(1, static_cast<char>(kSendBackByte)));
    scheduler.advance(0.01);
    // Sending back ends the offer as well, unlike a broken stream, and leaves a departure that
    // tells why the cube went.
    EXPECT_FALSE(anna.pairing.parking());
    ASSERT_TRUE(anna.pairing.departure());
    EXPECT_EQ(anna.pairing.departure()->reason, DepartureReason::Declined);
    EXPECT_EQ(anna.pairing.issue(), QStringLiteral("Other iPhone sent cube back."));
}

TEST_F(PhonePairingExchangeTest, AnOfferReopenedAfterABrokenPullExpiresThirtySecondsAfterTheReopening) {
    const Offer offer = offerToBen();
    // The pull starts 20 s into the offer's life and runs for another 20 s. At 40 s the offer
    // would have lapsed long ago if its expiry had kept running.
    scheduler.advance(20.0);
    auto pull = dial(offer);
    send(*pull, pull.proof.token(PairingMessage::Pull));
    scheduler.advance(20.0);
    EXPECT_TRUE(anna.pairing.parking()) << "a running pull stops the expiry";
    // Closing without a final byte counts as a broken pull and reopens the offer.
    pull->cancel();
    scheduler.advance(0.01);
    EXPECT_FALSE(anna.pairing.remotePull());
    // A full lifetime starts again at the reopening instead of the 10 s that were left: the offer
    // is still there after 29.9 s and gone 0.2 s later.
    scheduler.advance(kOfferLifetime - 0.1);
    EXPECT_TRUE(anna.pairing.parking());
    scheduler.advance(0.2);
    EXPECT_FALSE(anna.pairing.parking());
    EXPECT_EQ(anna.pairing.departure()->reason, DepartureReason::Expired);
}

TEST_F(PhonePairingExchangeTest, EightSilentConnectionsWaitFourSecondsAndANinthIsRefused) {
    const Offer offer = offerToBen();
    std::vector<std::shared_ptr<link::LinkConnection>> silent;
    std::vector<std::shared_ptr<Watch>> watches;
    // The nine connect without an advance in between, so their order alone decides which one finds
    // no place.
    for (int i = 0; i < 9; ++i) {
        silent.push_back(this->silent(offer));
        watches.push_back(watch(*silent.back(), 64));
    }
    scheduler.advance(0.01);
    for (int i = 0; i < 8; ++i) {
        EXPECT_FALSE(watches[i]->closed) << i;
    }
    EXPECT_TRUE(watches[8]->closed) << "the ninth is refused at once";
    scheduler.advance(3.9); // a silent connection has four seconds to send its tag
    EXPECT_FALSE(watches[0]->closed);
    // At 3.91 s the eight still hold their places, so a newcomer is turned away at once instead of
    // being queued. The 0.1 s that follows takes the clock past four seconds and closes them.
    auto late = this->silent(offer);
    const auto lateWatch = watch(*late, 64);
    scheduler.advance(0.05);
    EXPECT_TRUE(lateWatch->closed) << "still eight waiting";
    scheduler.advance(0.1);
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(watches[i]->closed) << i;
    }
    EXPECT_TRUE(anna.pairing.parking()) << "the offer stays up";
    // Room again: a connection with a valid tag pulls.
    auto pull = dial(offer);
    send(*pull, pull.proof.token(PairingMessage::Pull));
    scheduler.advance(0.01);
    EXPECT_EQ(anna.pairing.remotePull(), 0.8);
}

TEST_F(PhonePairingExchangeTest, TagsThatDoNotFitAreRefusedAndTheOfferStays) {
    const Offer offer = offerToBen();
    // The right proof for this offer, but not tied to a connection's challenge as `dial` would do
    // it.
    const auto unbound = *ben.pairing.proofFor(offer);
    const testing::ProofPair strangers;
    using Tag = std::function<QByteArray(const PairingProof&)>;
    // Each case is a function, as the tag has to be made from the proof of a connection that
    // exists once the loop has dialled it.
    const Tag cases[] = {
        [](const PairingProof& proof) {
            return proof.token(PairingMessage::Acknowledgment);
        }, // another message
        [&](const PairingProof&) {
            return strangers.receiving().token(PairingMessage::Pull);
        },                                                                        // another offer
        [&](const PairingProof&) { return unbound.token(PairingMessage::Pull); }, // bound to no challenge
        [](const PairingProof& proof) {
            return proof.token(PairingMessage::Pull).left(31);
        }, // short, then closed
        [](const PairingProof&) { return QByteArray(32, '\0'); },
    };
    for (const auto& make : cases) {
        auto connection = dial(offer);
        // Waiting for a single byte tells the outcomes apart: an accepted tag would bring the
        // start of an acknowledgment, a refused one an error.
        const auto seen = watch(*connection, 1);
        const QByteArray tag = make(connection.proof);
        send(*connection, tag);
        // With 31 bytes the listener still waits for the last one and has nothing to judge. The
        // bytes are delivered first, then the connection is closed, so that the listener meets an
        // incomplete tag at the end of its input.
        if (tag.size() < kTagSize) {
            scheduler.advance(0.01);
            connection->cancel();
        }
        scheduler.advance(0.01);
        EXPECT_TRUE(seen->closed);
        EXPECT_FALSE(anna.pairing.remotePull());
        EXPECT_FALSE(anna.pairing.completing());
    }
    EXPECT_TRUE(anna.pairing.parking());
    // While a pull runs, a valid claim is refused too.
    auto pull = dial(offer);
    send(*pull, pull.proof.token(PairingMessage::Pull));
    // Dialling advances the clock, which delivers the pull's tag above. The pull is therefore
    // running by the time the claim is sent.
    auto claim = dial(offer);
    const auto refused = watch(*claim, 1);
    send(*claim, claim.proof.token(PairingMessage::Claim));
    scheduler.advance(0.01);
    EXPECT_TRUE(refused->closed);
    EXPECT_FALSE(anna.pairing.completing());
}

TEST_F(PhonePairingExchangeTest, WhatAPullSentOnOneConnectionMeansNothingOnAnother) {
    const Offer offer = offerToBen();
    ASSERT_TRUE(ben.pairing.beginIncomingPull(offer));
    scheduler.advance(0.01);
    ASSERT_EQ(anna.pairing.remotePull(), 0.8);
    ASSERT_FALSE(ben.network.sent.empty());
    // A copy, taken from the latest connection Ben's controller dialled. It begins with his pull
    // request, a tag that was good when it was sent.
    const QByteArray seen = *ben.network.sent.back(); // what a host on the network saw Ben send
    // Ends the pull first, since a running one would refuse the replay for another reason and the
    // test would prove nothing.
    ben.pairing.cancelIncomingPull();
    scheduler.advance(0.01);
    ASSERT_FALSE(anna.pairing.remotePull()) << "the pull ended and the offer is open again";

    // The new connection comes with a new challenge. The recorded tag was bound to the earlier
    // one, so the same bytes no longer match.
    auto replay = dial(offer);
    const auto refused = watch(*replay, 1);
    // Sends the tag alone and drops any pull bytes recorded after it.
    send(*replay, seen.left(kTagSize));
    scheduler.advance(0.01);
    EXPECT_FALSE(anna.pairing.remotePull()) << "a replayed pull request moves nothing";
    EXPECT_TRUE(refused->closed);
    EXPECT_TRUE(anna.pairing.parking());
}

TEST_F(PhonePairingExchangeTest, AnAcknowledgedClaimWhoseLinkNeverPairsEndsInsteadOfBlockingLaterOffers) {
    const Offer offer = offerToBen();
    auto claim = dial(offer);
    // A claim takes the cube without pulling it. Once it is acknowledged, Anna's pairing is
    // completing and her link waits for the other phone's.
    send(*claim, claim.proof.token(PairingMessage::Claim));
    const auto acknowledgment = watch(*claim, kTagSize);
    scheduler.advance(0.01);
    ASSERT_TRUE(claim.proof.matches(acknowledgment->received, PairingMessage::Acknowledgment));
    claim->cancel(); // as the claiming phone does once it has the acknowledgment; then it never dials
    scheduler.advance(0.01);
    ASSERT_TRUE(anna.pairing.completing());
    ASSERT_EQ(anna.link->status(), link::Status::Pairing);

    // Enough for the link to give up by itself. Its failure has to reach the pairing controller,
    // or `completing` would stay set and block the next cube.
    scheduler.advance(30.0);
    EXPECT_FALSE(anna.pairing.completing());
    EXPECT_FALSE(anna.pairing.parking());
    EXPECT_EQ(anna.pairing.issue(), QStringLiteral("Couldn\u2019t connect to the other iPhone.")) << "the link's own text";
    EXPECT_EQ(anna.link->status(), link::Status::Unpaired);
    EXPECT_TRUE(anna.link->revocations().empty()) << "no phone ever heard of the key: no unpairing is owed";
    // Repeats the steps of `offerToBen` to show that the failed attempt left nothing behind that
    // stops a new offer.
    ASSERT_TRUE(anna.pairing.beginNearbyPairing(0.5, std::nullopt, 0.8));
    scheduler.advance(PhonePeerPairing::kNearbyCollection + 0.01);
    EXPECT_TRUE(anna.pairing.outgoing()) << "a later cube is offered again";
}

TEST_F(PhonePairingExchangeTest, ALinkThatNeitherPairsNorGivesUpIsGivenItsDeadlineAndAMargin) {
    // Carla's link takes the code and then says nothing more.
    FakePeerLink quiet;
    Granted photos;
    PhonePeerPairing carla{{memory, scheduler, quiet, photos, QUuid::createUuid(), QStringLiteral("Carla")}};
    carla.setDiscoveryActive(true, true);
    scheduler.advance(0.01);
    ASSERT_TRUE(carla.beginNearbyPairing(0.5, std::nullopt, 0.8));
    scheduler.advance(PhonePeerPairing::kNearbyCollection + 0.01);
    const auto& choices = carla.nearbyChoices();
    // Both Anna and Ben are near Carla, so the controller does not pick one as it does for Anna's
    // offers; the test chooses Ben by name.
    const auto toBen = std::find_if(choices.begin(), choices.end(), [](const NearbyPhone& phone) {
        return phone.name == QStringLiteral("Ben");
    });
    ASSERT_NE(toBen, choices.end());
    ASSERT_TRUE(carla.chooseNearbyPhone(*toBen));
    scheduler.advance(0.01);
    const auto offered =
        std::find_if(ben.pairing.offers().begin(), ben.pairing.offers().end(),
                     [](const Offer& offer) { return offer.record.name == QStringLiteral("Carla"); });
    ASSERT_NE(offered, ben.pairing.offers().end());
    // `dial` speaks with Ben's proof for whatever offer it is given, so it serves for Carla's
    // offer as well as for Anna's.
    auto claim = dial(*offered);
    send(*claim, claim.proof.token(PairingMessage::Claim));
    scheduler.advance(0.01);
    claim->cancel();
    scheduler.advance(0.01);
    // The link was asked to pair exactly once, after the claim.
    ASSERT_EQ(quiet.began.size(), 1u);
    ASSERT_TRUE(carla.completing());
    // The two advances end just short of and just beyond the 25 s in total. The pairing holds on
    // while the link may still finish and gives up soon after.
    scheduler.advance(24.9); // the link has 20 s to pair and 5 s more to settle
    EXPECT_TRUE(carla.completing());
    scheduler.advance(0.2);
    EXPECT_FALSE(carla.completing());
    EXPECT_FALSE(carla.parking());
    EXPECT_EQ(quiet.abandoned, 1) << "the link's unfinished pairing is undone";
}

TEST_F(PhonePairingExchangeTest, AHeldCubeShowsOnTheNearbyPhoneUntilItArrivesAsAnOffer) {
    scheduler.advance(0.01);
    // The second value, 0.3, is the one Ben reads back as the preview's `fraction`.
    const link::TavrinFilePreview::Pose held{0.4, 0.3, 120, 1.15, 4};
    anna.pairing.updateOutgoingPreview(0.6, held);
    scheduler.advance(0.01);
    ASSERT_TRUE(ben.pairing.incomingPreview());
    // The pull travels as a whole number out of 255, so the expected value goes through the same
    // rounding; comparing with 0.6 itself would depend on how the fraction falls.
    EXPECT_EQ(ben.pairing.incomingPreview()->pull, previewCoordinate(0.6) / 255.0);
    EXPECT_NEAR(ben.pairing.incomingPreview()->fraction, 0.3, 1e-9);
    anna.pairing.updateOutgoingPreview(0.9, held);
    scheduler.advance(0.05);
    EXPECT_EQ(ben.pairing.incomingPreview()->pull, previewCoordinate(0.9) / 255.0);

    ASSERT_TRUE(anna.pairing.beginNearbyPairing(0.4, held, 0.9));
    scheduler.advance(0.05);
    ASSERT_EQ(ben.pairing.offers().size(), 1u);
    // The offer's key on Ben's side is the id Anna parked it under, so both phones speak of the
    // same cube.
    EXPECT_EQ(ben.pairing.offers()[0].key(), anna.pairing.parking()->offerId());
    EXPECT_FALSE(ben.pairing.incomingPreview()) << "the offer takes over from the preview";
}

TEST_F(PhonePairingExchangeTest, APullOutlastsTheListedDeadlineAndABrokenOneGivesTheOfferBack) {
    const Offer offer = offerToBen();
    ASSERT_TRUE(ben.pairing.beginIncomingPull(offer));
    scheduler.advance(0.01);
    ASSERT_EQ(anna.pairing.remotePull(), 0.8);
    // Goes past the expiry Ben read when the offer was listed. He must not drop it by that old
    // time while his pull is running.
    scheduler.advance(kOfferLifetime + 5); // Anna stopped her expiry; the record Ben read has not
    EXPECT_TRUE(ben.pairing.pullingOffer()) << "the pulled offer does not lapse";
    EXPECT_FALSE(ben.pairing.departure());
    // The stream still works after the long wait: 0.4 goes out as 100 and comes back as 0.4.
    ben.pairing.trackIncomingPull(0.4);
    scheduler.advance(0.01);
    EXPECT_EQ(anna.pairing.remotePull(), 0.4);

    ben.pairing.cancelIncomingPull();
    EXPECT_FALSE(ben.pairing.pullingOffer());
    ASSERT_EQ(ben.pairing.offers().size(), 1u) << "given back";
    // The expiry Ben had listed has passed, so without a new one the returned offer would vanish
    // at once. The tiny allowance absorbs rounding in the sum.
    EXPECT_GE(ben.pairing.offers()[0].expiresAt,
              scheduler.clock().unixTime() + PhonePeerPairing::kRestoredOfferLifetime - 1e-9);
    scheduler.advance(0.01);
    EXPECT_TRUE(anna.pairing.parking()) << "the broken pull reopens Anna's offer";
    // Anna's reopened offer and the one Ben put back share a key, so the list still holds one
    // entry.
    ASSERT_EQ(ben.pairing.offers().size(), 1u);
}

TEST_F(PhonePairingExchangeTest, ACubeSentBackDuringThePullLeavesOnBothPhones) {
    const Offer offer = offerToBen();
    ASSERT_TRUE(ben.pairing.beginIncomingPull(offer));
    scheduler.advance(0.01);
    // During a pull the refusal goes out on the open stream, and Ben's side departs without
    // waiting for an answer.
    ASSERT_TRUE(ben.pairing.decline(offer));
    scheduler.advance(0.01);
    ASSERT_TRUE(ben.pairing.departure());
    EXPECT_EQ(ben.pairing.departure()->reason, DepartureReason::Declined);
    EXPECT_FALSE(ben.pairing.pullingOffer());
    EXPECT_FALSE(ben.pairing.declining()) << "the pull connection carried it; no decline connection";
    ASSERT_TRUE(anna.pairing.departure());
    EXPECT_EQ(anna.pairing.departure()->reason, DepartureReason::Declined);
    EXPECT_FALSE(anna.pairing.parking());
}

TEST_F(PhonePairingExchangeTest, AnUnconfirmedPullCommitIsAcknowledgedAndTheGivingPhoneListens) {
    const Offer offer = offerToBen();
    auto pull = dial(offer);
    send(*pull, pull.proof.token(PairingMessage::Pull));
    // One read for both answers: the first tag acknowledges the pull, the second the commit. The
    // read completes when both have arrived.
    const auto acknowledgments = watch(*pull, 2 * kTagSize);
    // Follows the tag without waiting for the acknowledgment, so the listener must treat what
    // comes behind the tag as pull bytes even when it arrives together with it.
    send(*pull, QByteArray(1, static_cast<char>(kCommitByte)));
    scheduler.advance(0.01);
    EXPECT_EQ(acknowledgments->received.left(kTagSize), pull.proof.token(PairingMessage::PullAcknowledgment));
    EXPECT_EQ(acknowledgments->received.mid(kTagSize), pull.proof.token(PairingMessage::Acknowledgment));
    EXPECT_TRUE(anna.pairing.completing());
    EXPECT_EQ(anna.link->status(), link::Status::Pairing) << "the giving phone's link listens";
    EXPECT_FALSE(anna.pairing.remotePull()) << "an unconfirmed commit ends the cube's pull";
}

} // namespace
} // namespace tavrin::pairing
