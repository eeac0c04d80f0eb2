/*
 * Puts several phones on one in-memory network and drives their pairing from discovery through
 * parking, offering and pulling to the ways an offer can end. Time moves only when a test advances
 * the shared manual scheduler, so a change on one phone is checked on another after a short
 * settle, and limits are tested from just before to just after. The fixture's helpers bring two
 * phones to an offer shown or a cube taken, and later tests branch off from there. Where the
 * giving phone's answer matters, the test writes it by hand on the connection that phone's
 * listener accepted.
 */
#include "ScriptedNetwork.h"

#include <gtest/gtest.h>

#include <deque>

namespace tavrin::pairing {
namespace {

class PhonePeerPairingTest : public ::testing::Test {
protected:
    // The scheduler and network come before the phones because the phones are built on them;
    // members are destroyed in reverse, so the phones go first.
    ManualScheduler scheduler;
    link::test::MemoryNetwork network{scheduler};
    // A deque, because addPhone hands out references: adding at the back or popping the front
    // leaves references to the other elements valid, which a growing vector would not.
    std::deque<RecordingPhone> phones;

    // Pass false for discovering when a test has to change the phone's photo access or link state
    // before discovery is first switched on.
    RecordingPhone& addPhone(const QString& name, bool discovering = true) {
        auto& phone = phones.emplace_back(network, scheduler, name);
        if (discovering) {
            phone.pairing.setDiscoveryActive(true, true);
        }
        return phone;
    }
    // Runs what is due within a millisecond. That is enough for phones to see each other's
    // changes, yet small beside the limits under test, though the tests that work close to a limit
    // have to count it.
    void settle() { scheduler.advance(0.001); }

    // Anna parks a cube, it goes to Ben, the only phone near her, and Ben's cube view shows it.
    std::pair<RecordingPhone*, RecordingPhone*> offerShownOnBen() {
        auto& anna = addPhone(QStringLiteral("Anna"));
        auto& ben = addPhone(QStringLiteral("Ben"));
        // Ben has to be listed before Anna parks, or there would be nobody near her to aim at.
        settle();
        anna.pairing.beginNearbyPairing(0.5, std::nullopt, 0.5);
        // The target is chosen when the collection ends; the extra 0.01 s lets the offer reach Ben
        // before the helper returns.
        scheduler.advance(PhonePeerPairing::kNearbyCollection + 0.01);
        // If no offer arrived, the helper still returns both phones, so callers check the size or
        // use at(0), which throws on an empty list.
        if (ben.pairing.offers().size() == 1) {
            ben.pairing.setVisibleOffer(ben.pairing.offers()[0].key());
        }
        return {&anna, &ben};
    }

    // What Anna's side derives from the offer she aimed at Ben.
    static PairingProof givingProof(const RecordingPhone& anna) {
        // Needs a cube that is already aimed at a phone, since both outgoing() and the parking key
        // are dereferenced here.
        const auto& parked = *anna.pairing.outgoing();
        return *PairingProof::derive(*parked.parking.key, parked.target.key, parked.parking.offerId(),
                                     parked.target.key);
    }

    // Ben pulls Anna's cube and takes it; the test speaks for Anna on the connection her offer listener
    // took, acknowledges the pull and then says nothing more, so Ben waits for her listener's reply with
    // the confirmation exchange begun.
    struct Taken {
        // Both pointers lead into the fixture's phones and hold as long as those elements are not
        // popped. The offer is a copy, so it stays usable after Ben's list drops it.
        RecordingPhone* anna;
        RecordingPhone* ben;
        Offer offer;
    };
    // The steps follow the order of the exchange: Ben's pull opens the connection, the challenge
    // goes out, his tag is read, the acknowledgment goes back, and then he accepts. The settle
    // calls between them let the other side handle one step before the next begins.
    Taken takenByBen() {
        auto [anna, ben] = offerShownOnBen();
        const Offer offer = ben->pairing.offers().at(0);
        EXPECT_TRUE(ben->pairing.beginIncomingPull(offer));
        settle();
        auto control = anna->intake.accepted.at(0);
        const QByteArray challenge(kChallengeSize, '\x05');
        // The proof is bound to the very challenge sent below; a token bound to other bytes would
        // not belong to this connection.
        const PairingProof proof = givingProof(*anna).boundTo(challenge);
        control->start();
        settle();
        control->send(challenge, [](std::optional<net::Error>) {});
        // Takes Ben's tag off the connection without checking it, as these tests are about what
        // happens after the pull.
        control->receive(kTagSize, [](const QByteArray&, std::optional<net::Error>) {});
        settle();
        control->send(proof.token(PairingMessage::PullAcknowledgment), [](std::optional<net::Error>) {});
        settle();
        EXPECT_TRUE(ben->pairing.accept(offer, std::nullopt));
        settle();
        EXPECT_TRUE(ben->pairing.completing());
        return {anna, ben, offer};
    }
};

// Keeps the order of the list, so comparing the result with a vector checks the order of the
// phones as well as who is there.
std::vector<QString> names(const std::vector<NearbyPhone>& list) {
    std::vector<QString> result;
    for (const auto& phone : list) {
        result.push_back(phone.name);
    }
    return result;
}

TEST_F(PhonePeerPairingTest, PhonesThatDiscoverListEachOtherButNeverThemselves) {
    auto& anna = addPhone(QStringLiteral("Anna"));
    auto& ben = addPhone(QStringLiteral("Ben"));
    // Added with discovery off so that photo access is already refused when discovery is asked
    // for. The paired phone below is set up the same way, and neither request takes effect.
    auto& hidden = addPhone(QStringLiteral("No photos"), false);
    hidden.photos.granted = false;
    hidden.pairing.setDiscoveryActive(true, true);
    auto& paired = addPhone(QStringLiteral("Paired"), false);
    paired.link.paired = true;
    paired.pairing.setDiscoveryActive(true, true);
    settle();
    EXPECT_EQ(names(anna.pairing.nearbyPhones()), std::vector{QStringLiteral("Ben")});
    EXPECT_EQ(names(ben.pairing.nearbyPhones()), std::vector{QStringLiteral("Anna")});
    // The key under which Ben lists Anna is the presence key she holds herself, which is what
    // later lets an offer be aimed at one particular phone.
    EXPECT_EQ(ben.pairing.nearbyPhones()[0].key, *anna.pairing.presenceKey());
    EXPECT_FALSE(ben.pairing.nearbyPhones()[0].previewEndpoints.empty());
    EXPECT_FALSE(hidden.pairing.discovering());
    EXPECT_FALSE(paired.pairing.discovering());

    const auto firstKey = anna.pairing.presenceKey();
    anna.pairing.setDiscoveryActive(false, true);
    settle();
    EXPECT_TRUE(ben.pairing.nearbyPhones().empty());
    anna.pairing.setDiscoveryActive(true, true);
    settle();
    EXPECT_NE(anna.pairing.presenceKey(), firstKey) << "discovery that starts again announces a new key";
}

TEST_F(PhonePeerPairingTest, AReleasedCubeGoesToTheOnlyNearbyPhoneAfterTheCollection) {
    auto& anna = addPhone(QStringLiteral("Anna"));
    auto& ben = addPhone(QStringLiteral("Ben"));
    settle();
    // Out-of-range input is brought into range rather than refused: the height 1.3 is stored as
    // 1.0 and the pull, not a number, as 0.0. The refused second call leaves both values alone, or
    // the height would read 0.5.
    ASSERT_TRUE(anna.pairing.beginNearbyPairing(1.3, std::nullopt, std::nan("")));
    EXPECT_FALSE(anna.pairing.beginNearbyPairing(0.5, std::nullopt, 0.5)) << "a cube is already parked";
    EXPECT_EQ(anna.pairing.parking()->height, 1.0);
    EXPECT_EQ(anna.pairing.parking()->pull, 0.0);
    EXPECT_TRUE(anna.pairing.searchingNearby());

    // Stops 0.001 s before the collection ends, when no target may be chosen yet; the next step of
    // 0.002 s lands 0.001 s past it.
    scheduler.advance(PhonePeerPairing::kNearbyCollection - 0.001);
    EXPECT_FALSE(anna.pairing.outgoing());
    scheduler.advance(0.002);
    ASSERT_TRUE(anna.pairing.outgoing());
    EXPECT_EQ(anna.pairing.outgoing()->target.name, QStringLiteral("Ben"));
    EXPECT_FALSE(anna.pairing.searchingNearby());
    settle();

    ASSERT_EQ(ben.pairing.offers().size(), 1u);
    const auto& offer = ben.pairing.offers()[0];
    // Both phones know the offer by the same id, so a withdrawal, decline or pull can name it from
    // either side.
    EXPECT_EQ(offer.key(), anna.pairing.parking()->offerId());
    EXPECT_EQ(offer.record.name, QStringLiteral("Anna"));
    EXPECT_EQ(offer.record.height, 1.0);

    // Whoever reaches the offer's listener is handed to the claim exchange.
    auto claim = network.makeConnection(offer.routes.front(), link::TlsSettings{});
    claim->start();
    settle();
    EXPECT_EQ(anna.intake.accepted.size(), 1u);
}

TEST_F(PhonePeerPairingTest, WithdrawingAnnouncesTheEndToTheReceivingPhone) {
    auto [annaPhone, benPhone] = offerShownOnBen();
    auto& anna = *annaPhone;
    auto& ben = *benPhone;
    ASSERT_EQ(ben.pairing.offers().size(), 1u);
    // Copied now, because the offer is gone from Ben's list once the withdrawal reaches him.
    const QByteArray offerId = ben.pairing.offers()[0].key();

    anna.pairing.withdrawOffer(QByteArray("another offer"));
    EXPECT_TRUE(anna.pairing.parking()) << "another id withdraws nothing";
    // With no id given, whatever cube is parked is withdrawn; with an id, as just above, it has to
    // match the parked offer.
    anna.pairing.withdrawOffer(std::nullopt);
    ASSERT_TRUE(anna.pairing.departure());
    EXPECT_EQ(anna.pairing.departure()->reason, DepartureReason::Withdrawn);
    EXPECT_TRUE(anna.pairing.departure()->outgoing);
    EXPECT_GE(anna.intake.resets, 1);
    settle();
    ASSERT_TRUE(ben.pairing.departure());
    EXPECT_EQ(ben.pairing.departure()->offerId, offerId);
    EXPECT_EQ(ben.pairing.departure()->reason, DepartureReason::Withdrawn);
    EXPECT_FALSE(ben.pairing.departure()->outgoing);
    EXPECT_EQ(ben.pairing.issue(), QStringLiteral("Other iPhone took back cube."));
    EXPECT_TRUE(ben.pairing.offers().empty());

    // The record stays up for 2 s saying why the offer ended, then the listener goes.
    std::vector<dnssd::BrowseResult> seen;
    auto browser = network.makeBrowser(QStringLiteral("_tavrin-cube._tcp"), true);
    browser->setResultsHandler([&](const std::vector<dnssd::BrowseResult>& results) { seen = results; });
    browser->start();
    settle();
    // Counts in the latest results the records that end with "withdrawn". The key is looked up
    // with contains first because at() throws when it is absent, as it is on a record that has not
    // ended.
    const auto ended = [&] {
        return std::count_if(seen.begin(), seen.end(), [](const dnssd::BrowseResult& result) {
            return result.txt.contains(QStringLiteral("ended")) &&
                   result.txt.at(QStringLiteral("ended")) == QStringLiteral("withdrawn");
        });
    };
    EXPECT_EQ(ended(), 1);
    // The settle calls since the withdrawal have already used a few milliseconds, so a full
    // announcement period takes the clock past the end of it.
    scheduler.advance(PhonePeerPairing::kEndedOfferAnnouncement);
    EXPECT_EQ(ended(), 0);
}

// Anna's window closes while Ben pulls her cube in: her record is gone without saying why, and Ben is
// told that her phone went away rather than that she took the cube back.
TEST_F(PhonePeerPairingTest, AGivingPhoneThatGoesAwayIsSaidToHaveGone) {
    auto [annaPhone, benPhone] = offerShownOnBen();
    auto& ben = *benPhone;
    ASSERT_EQ(ben.pairing.offers().size(), 1u);
    ASSERT_TRUE(ben.pairing.beginIncomingPull(ben.pairing.offers()[0]));
    settle();
    // Makes sure that the phone about to be destroyed is Anna's. After the pop her pointer is dead
    // and only Ben may be used.
    ASSERT_EQ(&phones.front(), annaPhone);
    phones.pop_front();
    settle();
    ASSERT_TRUE(ben.pairing.departure());
    // The reason is the same as when a cube is taken back; what tells the two cases apart is the
    // text of the issue.
    EXPECT_EQ(ben.pairing.departure()->reason, DepartureReason::Withdrawn);
    EXPECT_FALSE(ben.pairing.pullingOffer());
    EXPECT_EQ(ben.pairing.issue(), QStringLiteral("Other iPhone went away."));
}

// The decline tag the giving phone receives, read off the connection its offer listener took after
// sending the connection's challenge.
std::optional<QByteArray> receivedTag(ManualScheduler& scheduler, link::LinkConnection& connection,
                                      const QByteArray& challenge) {
    // Stays empty if the read fails or no tag arrives within the millisecond allowed below, so a
    // caller can tell silence from a wrong tag.
    std::optional<QByteArray> received;
    connection.start();
    scheduler.advance(0.001);
    connection.send(challenge, [](std::optional<net::Error>) {});
    connection.receive(kTagSize, [&](const QByteArray& data, std::optional<net::Error> error) {
        if (!error) {
            received = data;
        }
    });
    scheduler.advance(0.001);
    return received;
}

TEST_F(PhonePeerPairingTest, ADeclineReachesTheGivingPhoneWithItsTag) {
    auto [annaPhone, benPhone] = offerShownOnBen();
    auto& anna = *annaPhone;
    auto& ben = *benPhone;
    ASSERT_EQ(ben.pairing.offers().size(), 1u);
    const Offer offer = ben.pairing.offers()[0];
    // Closing the view declines the offer on show, which is why the helper made this offer
    // visible. Declining is Ben's own choice, so he gets a departure but no issue text.
    ben.pairing.dismissPresentation();
    ASSERT_TRUE(ben.pairing.departure());
    EXPECT_EQ(ben.pairing.departure()->reason, DepartureReason::Declined);
    EXPECT_FALSE(ben.pairing.departure()->outgoing);
    EXPECT_FALSE(ben.pairing.issue());
    EXPECT_TRUE(ben.pairing.offers().empty());
    EXPECT_FALSE(ben.pairing.decline(offer)) << "no longer listed";
    settle();

    ASSERT_EQ(anna.intake.accepted.size(), 1u);
    const auto& parked = *anna.pairing.outgoing();
    const auto giving = *PairingProof::derive(*parked.parking.key, parked.target.key, parked.parking.offerId(),
                                              parked.target.key);
    const QByteArray challenge(kChallengeSize, '\x07');
    const auto tag = receivedTag(scheduler, *anna.intake.accepted[0], challenge);
    // The tag matches only once the proof is bound to the challenge sent on this connection. The
    // unbound proof fails on the same tag, so a tag recorded here would not fit a connection with
    // another challenge.
    EXPECT_TRUE(giving.boundTo(challenge).matches(tag, PairingMessage::Decline));
    EXPECT_FALSE(giving.matches(tag, PairingMessage::Decline)) << "bound to this connection's challenge";
    EXPECT_TRUE(ben.pairing.declining());
    // A single byte from the giving side is enough of an answer; until it arrives Ben's decline
    // stays open.
    anna.intake.accepted[0]->send(QByteArray(1, '\x01'), [](std::optional<net::Error>) {});
    settle();
    EXPECT_FALSE(ben.pairing.declining()) << "the answer ends the decline";

    // The record is still up, but the declined offer stays away for 60 s.
    scheduler.advance(PhonePeerPairing::kOfferLifetime - 5);
    addPhone(QStringLiteral("Cleo")); // a browse change that still lists the offer's record
    settle();
    // Two names, Anna and Cleo, show that the browse change did reach Ben, so the empty offer list
    // below is not just an outdated one.
    EXPECT_EQ(names(ben.pairing.nearbyPhones()).size(), 2u);
    EXPECT_TRUE(ben.pairing.offers().empty());
}

TEST_F(PhonePeerPairingTest, ADeclineToASilentPhoneEndsAfterFourSeconds) {
    auto [annaPhone, benPhone] = offerShownOnBen();
    ASSERT_EQ(benPhone->pairing.offers().size(), 1u);
    EXPECT_FALSE(annaPhone->pairing.decline(benPhone->pairing.offers()[0])) << "the giving phone declines nothing";
    EXPECT_TRUE(benPhone->pairing.decline(benPhone->pairing.offers()[0]));
    settle();
    ASSERT_EQ(annaPhone->intake.accepted.size(), 1u);
    // With the millisecond of settling, 3.991 s have passed since the decline and it is still
    // open; the next 0.01 s brings the clock to 4.001 s, past the limit.
    scheduler.advance(3.99);
    EXPECT_TRUE(benPhone->pairing.declining());
    scheduler.advance(0.01);
    EXPECT_FALSE(benPhone->pairing.declining());
}

TEST_F(PhonePeerPairingTest, AReceivingPhonesPullRequestIsDialledBackOnce) {
    auto [annaPhone, benPhone] = offerShownOnBen();
    auto& anna = *annaPhone;
    auto& ben = *benPhone;
    ASSERT_EQ(ben.pairing.offers().size(), 1u);
    const auto proof = *ben.pairing.proofFor(ben.pairing.offers()[0]);
    // Kept in a variable because the same bytes go into the request and are then expected in the
    // dial.
    const QByteArray nonce(kReverseNonceSize, 7);
    auto listener = std::get<0>(network.makeListener(link::TlsSettings{}, 0));
    // The request is advertised by hand, with Anna's id as its target and Ben's own proof. The
    // port 50123 goes into both the record and the proof over it, so the two agree.
    listener->setService(link::ServiceAdvert{
        QStringLiteral("pull"), QStringLiteral("_tavrin-cube._tcp"),
        pullRecord(anna.pairing.outgoing()->target.id, QStringLiteral("Ben"),
                   ben.pairing.offers()[0].key(), *ben.pairing.presenceKey(), 50123,
                   proof.reverseRequest(nonce, 50123))});
    listener->start();
    settle();
    ASSERT_EQ(anna.intake.dials.size(), 1u);
    EXPECT_EQ(anna.intake.dials[0].nonce, nonce);
    addPhone(QStringLiteral("Cleo")); // another browse change that still lists the request
    settle();
    // The request is still advertised when Cleo appears, and seeing it again must not cause a
    // second dial.
    EXPECT_EQ(anna.intake.dials.size(), 1u);
}

TEST_F(PhonePeerPairingTest, OffersLapseOnBothPhonesWhenTheirLifetimeEnds) {
    auto [annaPhone, benPhone] = offerShownOnBen();
    auto& anna = *annaPhone;
    auto& ben = *benPhone;
    ASSERT_EQ(ben.pairing.offers().size(), 1u);

    // The offer was aimed about 0.01 s before the helper returned, so this stops about 0.01 s
    // short of its lifetime and the next step ends about 0.01 s past it.
    scheduler.advance(PhonePeerPairing::kOfferLifetime - 0.02);
    EXPECT_TRUE(anna.pairing.outgoing());
    EXPECT_EQ(ben.pairing.offers().size(), 1u);
    scheduler.advance(0.02);
    ASSERT_TRUE(anna.pairing.departure());
    EXPECT_EQ(anna.pairing.departure()->reason, DepartureReason::Expired);
    EXPECT_EQ(anna.pairing.issue(), QStringLiteral("Pairing timed out."));
    // Anna's own limit has already run out; Ben's side is checked after a settle, and he reports
    // the expiry as a timeout too, not as a withdrawal.
    settle();
    ASSERT_TRUE(ben.pairing.departure());
    EXPECT_EQ(ben.pairing.departure()->reason, DepartureReason::Expired);
    EXPECT_EQ(ben.pairing.issue(), QStringLiteral("Pairing timed out."));
}

TEST_F(PhonePeerPairingTest, ACubeWithNoPhoneNearbyDepartsAfterThirtySeconds) {
    auto& anna = addPhone(QStringLiteral("Anna"));
    settle();
    ASSERT_TRUE(anna.pairing.beginNearbyPairing(0.5, std::nullopt, 0.5));
    // One millisecond short of the 30 s limit the cube is still parked; the next step reaches
    // 30.001 s and it departs.
    scheduler.advance(30.0 - 0.001);
    EXPECT_TRUE(anna.pairing.parking());
    scheduler.advance(0.002);
    EXPECT_FALSE(anna.pairing.parking());
    ASSERT_TRUE(anna.pairing.departure());
    EXPECT_EQ(anna.pairing.departure()->reason, DepartureReason::NoNearbyPhones);
    EXPECT_FALSE(anna.pairing.searchingNearby());
}

TEST_F(PhonePeerPairingTest, APhoneThatAppearsDuringTheSearchGetsTheCube) {
    auto& anna = addPhone(QStringLiteral("Anna"));
    settle();
    anna.pairing.beginNearbyPairing(0.5, std::nullopt, 0.5);
    // Ben turns up about 10 s into the 30 s search, so the cube still waits and can be aimed at
    // him after another collection period.
    scheduler.advance(10);
    addPhone(QStringLiteral("Ben"));
    settle();
    scheduler.advance(PhonePeerPairing::kNearbyCollection);
    ASSERT_TRUE(anna.pairing.outgoing());
    EXPECT_EQ(anna.pairing.outgoing()->target.name, QStringLiteral("Ben"));
    scheduler.advance(30.0);
    // Takes Expired when there is no departure, so the check passes while the offer still stands
    // and also if it ended for another reason. It fails only if the old search limit still fires
    // after a target was found.
    EXPECT_NE(anna.pairing.departure() ? anna.pairing.departure()->reason : DepartureReason::Expired,
              DepartureReason::NoNearbyPhones);
}

TEST_F(PhonePeerPairingTest, SeveralNearbyPhonesOpenTheChooser) {
    auto& anna = addPhone(QStringLiteral("Anna"));
    addPhone(QStringLiteral("Cleo"));
    addPhone(QStringLiteral("Ben"));
    auto& dan = addPhone(QStringLiteral("Dan"));
    settle();
    anna.pairing.beginNearbyPairing(0.5, std::nullopt, 0.5);
    scheduler.advance(PhonePeerPairing::kNearbyCollection + 0.01);
    EXPECT_FALSE(anna.pairing.searchingNearby());
    // Cleo was added before Ben, yet Ben comes first: the chooser is ordered by name, not by
    // arrival.
    ASSERT_EQ(names(anna.pairing.nearbyChoices()),
              (std::vector{QStringLiteral("Ben"), QStringLiteral("Cleo"), QStringLiteral("Dan")}));

    NearbyPhone stale = anna.pairing.nearbyChoices()[1];
    // Flips one bit of the key and keeps Cleo's name, so the refusal shows that a choice is
    // matched by its key. The chooser stays open with its three phones.
    stale.key[0] = static_cast<char>(stale.key[0] ^ 1);
    EXPECT_FALSE(anna.pairing.chooseNearbyPhone(stale));
    EXPECT_EQ(anna.pairing.nearbyChoices().size(), 3u);

    // A phone that leaves shrinks the chooser.
    dan.pairing.setDiscoveryActive(false, true);
    settle();
    ASSERT_EQ(anna.pairing.nearbyChoices().size(), 2u);
    // With Dan gone the list is Ben, Cleo, so index 1 is Cleo.
    EXPECT_TRUE(anna.pairing.chooseNearbyPhone(anna.pairing.nearbyChoices()[1]));
    EXPECT_TRUE(anna.pairing.nearbyChoices().empty());
    EXPECT_EQ(anna.pairing.outgoing()->target.name, QStringLiteral("Cleo"));
}

// The chooser has no time limit of its own: long after the search, it still lists only the phones
// that are there.
TEST_F(PhonePeerPairingTest, TheChooserKeepsInStepWithDiscoveryAfterTheSearchLimit) {
    auto& anna = addPhone(QStringLiteral("Anna"));
    auto& ben = addPhone(QStringLiteral("Ben"));
    auto& cleo = addPhone(QStringLiteral("Cleo"));
    settle();
    anna.pairing.beginNearbyPairing(0.5, std::nullopt, 0.5);
    scheduler.advance(PhonePeerPairing::kNearbyCollection + 0.01);
    ASSERT_EQ(anna.pairing.nearbyChoices().size(), 2u);
    // Lets the whole search limit pass with the chooser open, so the changes below come at a time
    // when the search itself is over.
    scheduler.advance(PhonePeerPairing::kNearbySearchLimit);

    ben.pairing.setDiscoveryActive(false, true);
    cleo.pairing.setDiscoveryActive(false, true);
    settle();
    EXPECT_TRUE(anna.pairing.nearbyChoices().empty()) << "no phone that is gone is offered";
    EXPECT_TRUE(anna.pairing.parking()) << "the cube stays parked";

    // Ben coming back fills the emptied chooser again, although nobody parked the cube anew.
    ben.pairing.setDiscoveryActive(true, false);
    settle();
    ASSERT_EQ(names(anna.pairing.nearbyChoices()), std::vector{QStringLiteral("Ben")});
    EXPECT_TRUE(anna.pairing.chooseNearbyPhone(anna.pairing.nearbyChoices()[0]));
    EXPECT_EQ(anna.pairing.outgoing()->target.name, QStringLiteral("Ben"));
}

TEST_F(PhonePeerPairingTest, TheLinkStatusStopsAndRestartsDiscovery) {
    auto& anna = addPhone(QStringLiteral("Anna"));
    auto& ben = addPhone(QStringLiteral("Ben"));
    settle();
    // Kept for comparison: a pause caused by the link brings back the same key, whereas switching
    // discovery off and on produces a new one.
    const auto key = anna.pairing.presenceKey();
    anna.link.linkStatus = link::Status::Pairing;
    anna.pairing.linkStatusChanged();
    settle();
    EXPECT_TRUE(ben.pairing.nearbyPhones().empty()) << "a pairing phone is no longer announced";
    anna.link.linkStatus = link::Status::Unpaired;
    anna.pairing.linkStatusChanged();
    settle();
    ASSERT_EQ(ben.pairing.nearbyPhones().size(), 1u);
    EXPECT_EQ(ben.pairing.nearbyPhones()[0].key, key) << "announced again under the same key";

    // The paired flag stays set while the status later falls back to Unpaired, so that status
    // alone is not enough to restart discovery.
    anna.link.paired = true;
    anna.link.linkStatus = link::Status::Connected;
    anna.pairing.linkStatusChanged();
    EXPECT_FALSE(anna.pairing.discovering());
    anna.link.linkStatus = link::Status::Unpaired;
    anna.pairing.linkStatusChanged();
    EXPECT_FALSE(anna.pairing.discovering()) << "still holds a pairing key";
}

TEST_F(PhonePeerPairingTest, SwitchingOffWithdrawsTheParkedCube) {
    auto& anna = addPhone(QStringLiteral("Anna"));
    settle();
    // No other phone is around, so the switch-off meets a cube that is parked but not yet aimed at
    // anyone.
    anna.pairing.beginNearbyPairing(0.5, std::nullopt, 0.5);
    anna.pairing.setDiscoveryActive(false, true);
    EXPECT_FALSE(anna.pairing.parking());
    ASSERT_TRUE(anna.pairing.departure());
    EXPECT_EQ(anna.pairing.departure()->reason, DepartureReason::Withdrawn);
    EXPECT_FALSE(anna.pairing.discovering());
    EXPECT_FALSE(anna.pairing.beginNearbyPairing(0.5, std::nullopt, 0.5)) << "discovery is off";
}

TEST_F(PhonePeerPairingTest, WhileAPairingCompletesNoCubeIsParkedOrSentBack) {
    auto [anna, ben, offer] = takenByBen();
    // From the take until the claim ends, Ben can neither park a cube of his own nor decline the
    // one he took. Both calls return false and change nothing, so the claim keeps running.
    EXPECT_FALSE(ben->pairing.beginNearbyPairing(0.5, std::nullopt, 0.5));
    EXPECT_FALSE(ben->pairing.parking());
    EXPECT_FALSE(ben->pairing.decline(offer));
    EXPECT_FALSE(ben->pairing.departure());
    EXPECT_TRUE(ben->pairing.completing());

    // Closing the cube views still gives the taken cube back.
    ben->pairing.dismissPresentation();
    EXPECT_FALSE(ben->pairing.completing());
    ASSERT_TRUE(ben->pairing.departure());
    EXPECT_EQ(ben->pairing.departure()->reason, DepartureReason::Declined);
    EXPECT_FALSE(ben->pairing.departure()->outgoing);
}

TEST_F(PhonePeerPairingTest, AParkedCubeTakesNoIncomingOne) {
    auto [annaPhone, benPhone] = offerShownOnBen();
    auto& ben = *benPhone;
    const Offer offer = ben.pairing.offers().at(0);
    // Ben's own parked cube blocks both ways in, the pull and the direct accept, even though
    // Anna's offer had been listed before he parked.
    ASSERT_TRUE(ben.pairing.beginNearbyPairing(0.5, std::nullopt, 0.5));
    EXPECT_FALSE(ben.pairing.beginIncomingPull(offer));
    EXPECT_FALSE(ben.pairing.accept(offer, std::nullopt));
    EXPECT_FALSE(ben.pairing.completing());
}

TEST_F(PhonePeerPairingTest, AClaimThatTimesOutEndsTheOfferItBelongsTo) {
    auto [anna, ben, offer] = takenByBen();
    // This attempt is refused and must leave no trace: the departure checked below has to be the
    // incoming one, with the id of Anna's offer.
    ben->pairing.beginNearbyPairing(0.5, std::nullopt, 0.5);
    scheduler.advance(kConfirmedClaimLimit + 0.01);
    EXPECT_FALSE(ben->pairing.completing());
    ASSERT_TRUE(ben->pairing.departure());
    EXPECT_FALSE(ben->pairing.departure()->outgoing);
    EXPECT_EQ(ben->pairing.departure()->offerId, offer.key());
    // The claim's timeout is recorded as Withdrawn, not Expired, and carries its own text about
    // the failed connection.
    EXPECT_EQ(ben->pairing.departure()->reason, DepartureReason::Withdrawn);
    EXPECT_EQ(ben->pairing.issue(), QStringLiteral("Couldn\u2019t connect. Try again."));
    EXPECT_TRUE(ben->pairing.beginNearbyPairing(0.5, std::nullopt, 0.5)) << "nothing of the claim is left";
}

TEST_F(PhonePeerPairingTest, TheConfirmationExchangeOutlivesTheLinksOwnStatusChanges) {
    auto [anna, ben, offer] = takenByBen();
    // In an idle phone Pairing or Connected stops discovery. During the confirmation these
    // statuses come from the very pairing being completed, so reacting to them would end the claim
    // they belong to.
    for (const auto status : {link::Status::Pairing, link::Status::Connected, link::Status::Disconnected}) {
        ben->link.linkStatus = status;
        ben->pairing.linkStatusChanged();
        EXPECT_TRUE(ben->pairing.discovering()) << int(status);
        EXPECT_TRUE(ben->pairing.completing()) << int(status);
    }
}

TEST_F(PhonePeerPairingTest, ALinkThatFallsBackToUnpairedEndsTheConfirmedClaimWithItsOwnText) {
    auto [anna, ben, offer] = takenByBen();
    // Unlike the three statuses in the test above, Unpaired ends the claim. The link's issue text
    // is passed on in place of the pairing's own.
    ben->link.linkStatus = link::Status::Unpaired;
    ben->link.linkIssue = QStringLiteral("Couldn\u2019t connect to the other iPhone.");
    ben->pairing.linkStatusChanged();
    EXPECT_FALSE(ben->pairing.completing());
    ASSERT_TRUE(ben->pairing.departure());
    EXPECT_EQ(ben->pairing.departure()->offerId, offer.key());
    EXPECT_FALSE(ben->pairing.departure()->outgoing);
    EXPECT_EQ(ben->pairing.issue(), ben->link.linkIssue);
    EXPECT_EQ(ben->link.abandoned, 0) << "the link already gave the pairing up";
    EXPECT_TRUE(ben->link.abandonedPhonePairings.empty());
}

TEST_F(PhonePeerPairingTest, SwitchingOffEndsAPulledCube) {
    auto [annaPhone, benPhone] = offerShownOnBen();
    auto& ben = *benPhone;
    const Offer offer = ben.pairing.offers().at(0);
    ASSERT_TRUE(ben.pairing.beginIncomingPull(offer));
    // Lets the pull get under way before discovery is switched off.
    settle();
    ben.pairing.setDiscoveryActive(false, true);
    EXPECT_FALSE(ben.pairing.pullingOffer());
    ASSERT_TRUE(ben.pairing.departure());
    EXPECT_EQ(ben.pairing.departure()->offerId, offer.key());
    EXPECT_EQ(ben.pairing.departure()->reason, DepartureReason::Withdrawn);
    EXPECT_FALSE(ben.pairing.departure()->outgoing);
}

TEST_F(PhonePeerPairingTest, SwitchingOffEndsATakenCubeAndUndoesItsLinkPairing) {
    auto [anna, ben, offer] = takenByBen();
    // Read while the claim still stands, to compare later with what the link was told to abandon.
    const QString secret = ben->pairing.proofFor(offer)->secret();
    ben->pairing.setDiscoveryActive(false, false);
    EXPECT_FALSE(ben->pairing.completing());
    ASSERT_TRUE(ben->pairing.departure());
    EXPECT_EQ(ben->pairing.departure()->offerId, offer.key());
    EXPECT_FALSE(ben->pairing.departure()->outgoing);
    // Comparing the whole list shows that the link was told once, and with the secret of this
    // offer.
    EXPECT_EQ(ben->link.abandonedPhonePairings, std::vector{secret});
}

TEST_F(PhonePeerPairingTest, SwitchingOffAbandonsWhatTheLinkStillPairs) {
    const struct {
        link::Status status;
        int abandoned;
    } cases[] = {{link::Status::Pairing, 1}, {link::Status::Unpaired, 0}, {link::Status::Disconnected, 0}};
    // Each case gets a fresh phone, so its abandon counter starts from zero; the phones of earlier
    // cases stay on the network with discovery off.
    for (const auto& c : cases) {
        auto& anna = addPhone(QStringLiteral("Anna"));
        // Set without calling linkStatusChanged, so the switch-off has to read the status from the
        // link itself. Only Pairing leads to an abandon; the other two leave the counter at 0.
        anna.link.linkStatus = c.status;
        anna.pairing.setDiscoveryActive(false, true);
        EXPECT_EQ(anna.link.abandoned, c.abandoned) << int(c.status);
    }
}

} // namespace
} // namespace tavrin::pairing
