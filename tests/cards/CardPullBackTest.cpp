/*
 * Checks how a queued stack is pulled back from the edge and flown home to its tiles. A drag runs
 * through dragChanged and dragEnded, while retract skips the drag; either can put a retraction
 * into the queue. The tests that expect a landing then call follow for an active tab, after which
 * the pull-back looks for tiles, flies the cards, reveals the tiles and clears the retraction. The
 * fixture drives this with a manual clock and logs what reaches the edge controls and the tiles in
 * calls, so the order of steps can be compared as text.
 */
#include "../outgoing/FakeOutgoingLink.h"
#include "CardFixtures.h"
#include "cards/CardPullBack.h"

#include <gtest/gtest.h>

namespace tavrin::cards {
namespace {

using namespace fixtures;

// Confirms photo 100 only, then sleeps far longer than the tests run before their teardown, unless
// the token cancels it. The scheduler is held by reference and must outlive the coroutine.
Task<std::optional<double>> slowSend(Scheduler& scheduler, outgoing::OutgoingSend::Acknowledge acknowledge,
                                     CancellationToken token) {
    acknowledge(id(100), scheduler.clock().mediaTime());
    co_await sleepFor(scheduler, 1000, token);
    co_return scheduler.clock().mediaTime();
}

// A queue with one send of three photos on the left edge, whose first photo is confirmed at once (its
// departure is set from then on) while the others wait, and an overlay's pull-back over it
// whose tab finds tiles as the test says.
struct PullBackFixture : ::testing::Test {
    // Declared first and so destroyed last, because the queue and the pull-back refer to it. The
    // clock starts at 100 s, and the absolute times in the tests count from there.
    ManualScheduler scheduler{100};
    outgoing::FakeOutgoingLink link{QStringLiteral("peer")};
    std::shared_ptr<outgoing::PhoneOutgoingTransfer> queue = outgoing::PhoneOutgoingTransfer::create(scheduler);
    std::vector<std::string> calls;
    std::map<QUuid, double> tileKnownAt; // when each item's tile can be found
    std::set<QUuid> revealedByQueue;
    bool reduceMotion = false;
    bool outsideDropZone = true;
    std::unique_ptr<CardPullBack> pullBack;

    void SetUp() override {
        link.setStatus(link::Status::Connected);
        outgoing::OutgoingSend send;
        send.link = &link;
        send.tavrin.release = [this] { return scheduler.clock().mediaTime(); };
        send.tavrin.beginSending = [](QPointF) {};
        send.tavrin.finish = [](bool, std::optional<double>) {};
        send.snapshot = stack(1, 3);
        send.revealTiles = [this](const std::set<QUuid>& ids) { revealedByQueue.insert(ids.begin(), ids.end()); };
        // The first photo is confirmed at once; the rest never come until the send is cancelled.
        send.send = [this](outgoing::OutgoingSend::Acknowledge acknowledge, CancellationToken token) {
            return slowSend(scheduler, std::move(acknowledge), std::move(token));
        };
        send.completion = [](std::exception_ptr) {};
        ASSERT_TRUE(queue->enqueue(std::move(send)));
        // Runs the send as far as its sleep, so photo 100 is confirmed at time 100 before a test
        // begins.
        scheduler.runDue();
        surface::TavrinControls controls;
        controls.isOutsideFileDropZone = [this](double x) {
            calls.push_back("outside? " + std::to_string(int(x)));
            return outsideDropZone;
        };
        controls.trackRetraction = [this](std::optional<double> x, std::optional<QUuid> group) {
            calls.push_back(x ? "track " + std::to_string(int(*x)) + (group == id(1) ? " stack" : " other") : "track none");
        };
        controls.commitRetraction = [this] { calls.push_back("commit"); };
        ReturnTiles tiles;
        // Answers by the clock: an item without an entry, or one asked for too early, gets an
        // empty target. A test can thus let a tile appear in the middle of the search.
        tiles.target = [this](const QUuid& item) {
            const auto known = tileKnownAt.find(item);
            if (known == tileKnownAt.end() || scheduler.clock().mediaTime() < known->second) {
                return ReturnTarget{};
            }
            return ReturnTarget{QRectF(10, 20, 100, 100), QImage()};
        };
        tiles.returningChanged = [this](const std::set<QUuid>& ids) {
            calls.push_back("returning " + std::to_string(ids.size()));
        };
        tiles.reveal = [this](const std::set<QUuid>& ids) { calls.push_back("reveal " + std::to_string(ids.size())); };
        pullBack = std::make_unique<CardPullBack>(CardPullBack::Parts{
            scheduler, *queue, [controls] { return controls; }, Edge::Left, link::Destination::Photos, tiles,
            [this] { return reduceMotion; }, [] {}});
        pullBack->follow(true, false);
    }

    void TearDown() override {
        // Goes first because it refers to the queue and to callbacks that capture this fixture.
        // The advance after it passes the 1000 s sleep of slowSend.
        pullBack.reset();
        scheduler.advance(2000); // the send and the landing unwind before the scheduler goes
    }

    std::vector<PreviewCard> cards() const { return outgoingCards(queue->previews(), Edge::Left); }
    double now() const { return scheduler.clock().mediaTime(); }
};

TEST_F(PullBackFixture, OnlyUndepartedQueuedOutgoingCardsOfferThePull) {
    const auto all = cards();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_FALSE(pullBack->pullFor(all[0]).cancellable); // departing
    EXPECT_TRUE(pullBack->pullFor(all[1]).cancellable);
    // A copy of a card that has not departed, with only its direction changed, so the refusal
    // comes from receiving alone.
    PreviewCard incoming = all[2];
    incoming.receiving = true;
    EXPECT_FALSE(pullBack->pullFor(incoming).cancellable);
    pullBack->follow(true, true); // an arrival lands in this overlay
    EXPECT_FALSE(pullBack->pullFor(all[1]).cancellable);
    pullBack->follow(true, false);
    queue->cancel(std::optional<QUuid>(id(1))); // the job leaves the queue
    scheduler.runDue();
    // The copy in all has not changed since it offered the pull, so the answer has to come from
    // the queue's present state and not from the card.
    EXPECT_FALSE(pullBack->pullFor(all[1]).cancellable);
}

TEST_F(PullBackFixture, PullingOneCardMovesTheWholeStackAndASecondStackIsIgnored) {
    pullBack->dragChanged(id(1), 30, QPointF(5, 2), now());
    scheduler.advance(0.05);
    pullBack->dragChanged(id(1), 60, QPointF(40, 10), now());
    // The first stack is still held, so this call must change neither the offset nor the log: no
    // "track 90" appears.
    pullBack->dragChanged(id(2), 90, QPointF(70, 0), now());
    for (const PreviewCard& card : cards()) {
        const auto pull = pullBack->pullFor(card);
        // The departing card keeps its departure.
        EXPECT_EQ(pull.heldLayoutTime, card.hasDeparted() ? std::nullopt : std::optional(100.0));
        EXPECT_EQ(pull.pullOffset, card.hasDeparted() ? QPointF() : QPointF(40, 10));
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"track 30 stack", "track 60 stack"}));
}

TEST_F(PullBackFixture, ReleasingInsideTheDropZoneTakesNothingBack) {
    outsideDropZone = false;
    pullBack->dragChanged(id(1), 30, QPointF(5, 2), now());
    // The release position decides. Inside the zone the edge is told to stop tracking, the grab is
    // cleared and the job stays queued.
    pullBack->dragEnded(id(1), 30, QPointF(5, 2), now(), cards());
    EXPECT_FALSE(queue->retraction());
    EXPECT_FALSE(pullBack->grab());
    EXPECT_EQ(queue->jobs().size(), 1u);
    EXPECT_EQ(calls, (std::vector<std::string>{"track 30 stack", "outside? 30", "track none"}));
}

TEST_F(PullBackFixture, ADepartedCardStaysAndTheOthersFlyHomeToTilesFoundInTime) {
    scheduler.advance(0.3); // the first photo is leaving
    ASSERT_TRUE(cards()[0].hasDeparted());
    pullBack->dragChanged(id(1), 30, QPointF(60, 4), now());
    scheduler.advance(0.05);
    const double grabbed = 100.3;
    pullBack->dragEnded(id(1), 90, QPointF(60, 4), now(), cards());
    ASSERT_TRUE(queue->retraction());
    // The remaining photos keep places 1 and 2 instead of closing the gap left by photo 100. The
    // layout time is that of the grab, not of the release 0.05 s later.
    EXPECT_EQ(queue->retraction()->stackIndices, (std::map<QUuid, int>{{id(101), 1}, {id(102), 2}}));
    EXPECT_EQ(queue->retraction()->layoutTime, grabbed);
    EXPECT_EQ(queue->retraction()->offset, QSizeF(60, 4));
    EXPECT_EQ(calls, (std::vector<std::string>{"track 30 stack", "outside? 90", "commit"}));
    EXPECT_FALSE(pullBack->grab()); // cleared without another report to the edge
    // While it is pulled back no other card offers the pull, and the queue refuses a second one.
    EXPECT_FALSE(pullBack->pullFor(cards()[0]).cancellable);
    EXPECT_FALSE(pullBack->retract(id(1), {}, now(), cards()));

    pullBack->follow(true, false);
    calls.clear();
    const double start = now();
    // The search lasts 0.16 s, so a tile known after 0.1 s is used and one known after 0.2 s is
    // not. The second photo still gets a landing, but without a frame.
    tileKnownAt = {{id(101), start + 0.1}, {id(102), start + 0.2}};
    scheduler.advance(0.2); // 0.16 s of looking for the tiles
    ASSERT_TRUE(pullBack->returnFlight());
    const auto& landings = pullBack->returnFlight()->landings;
    ASSERT_EQ(landings.size(), 2);
    EXPECT_TRUE(landings[id(101)].frame); // found after 0.1 s
    EXPECT_FALSE(landings[id(102)].frame); // 0.2 s is too late
    const double t = landings[id(101)].startsAt;
    EXPECT_GE(t, start + 0.16);
    // Allows up to 0.017 s between the end of the search and the start of the flight.
    EXPECT_LT(t, start + 0.16 + 0.017);
    EXPECT_DOUBLE_EQ(landings[id(101)].duration, 0.31);
    EXPECT_DOUBLE_EQ(*landings[id(101)].fadeStartsAt, t + 0.31);
    EXPECT_EQ(calls, std::vector<std::string>{"returning 2"});

    // The order matters here. The tiles are revealed when the cards arrive, so they are there
    // while the cards fade for 0.12 s. Only after that are the returning set emptied and the
    // retraction cleared.
    scheduler.advanceTo(t + 0.31);
    EXPECT_EQ(calls, (std::vector<std::string>{"returning 2", "reveal 2"}));
    EXPECT_TRUE(queue->retraction());
    scheduler.advanceTo(t + 0.31 + 0.12);
    EXPECT_EQ(calls, (std::vector<std::string>{"returning 2", "reveal 2", "returning 0"}));
    EXPECT_FALSE(queue->retraction());
    EXPECT_FALSE(pullBack->returnFlight());
    EXPECT_EQ(revealedByQueue, (std::set<QUuid>{id(101), id(102)}));
    EXPECT_TRUE(queue->jobs().empty());
}

TEST_F(PullBackFixture, TheCancelActionTakesTheStackBackAtOnceAndReducedMotionFliesFaster) {
    reduceMotion = true;
    // These tiles are known from the start, so the search need not wait and 0.001 s is enough for
    // a flight to exist. Photo 100 has a tile too, but it is already departing and stays out of
    // the retraction.
    tileKnownAt = {{id(100), 0}, {id(101), 0}, {id(102), 0}};
    ASSERT_TRUE(pullBack->retract(id(1), {}, now(), cards()));
    EXPECT_EQ(queue->retraction()->layoutTime, now());
    // Without a drag there is no offset, and the layout time is the moment of the call.
    EXPECT_EQ(queue->retraction()->offset, QSizeF(0, 0));
    EXPECT_EQ(queue->retraction()->stackIndices.size(), 2u);
    pullBack->follow(true, false);
    scheduler.advance(0.001);
    ASSERT_TRUE(pullBack->returnFlight());
    // Reduced motion shortens the flight from 0.31 s to 0.15 s.
    EXPECT_DOUBLE_EQ(pullBack->returnFlight()->landings[id(101)].duration, 0.15);
    for (const PreviewCard& card : makeCards(queue->retraction()->preview, queue->retraction()->stackIndices)) {
        EXPECT_EQ(pullBack->pullFor(card).returnLayoutTime, 100.0);
    }
}

TEST_F(PullBackFixture, LeavingTheTabEndsTheReturnFlightAtOnce) {
    tileKnownAt = {{id(100), 0}, {id(101), 0}, {id(102), 0}};
    ASSERT_TRUE(pullBack->retract(id(1), {}, now(), cards()));
    pullBack->follow(true, false);
    scheduler.advance(0.1);
    ASSERT_TRUE(pullBack->returnFlight());
    calls.clear();
    // No time passes between this call and the checks, so the flight must end within the call. The
    // log has no "reveal" entry: the two photos are revealed through the send's own revealTiles.
    pullBack->follow(false, false);
    EXPECT_FALSE(pullBack->returnFlight());
    EXPECT_FALSE(queue->retraction());
    EXPECT_EQ(calls, std::vector<std::string>{"returning 0"});
    EXPECT_EQ(revealedByQueue.size(), 2u);
    // One second covers the rest of the 0.31 s flight and the 0.12 s fade, so a step left running
    // would show up in calls.
    scheduler.advance(1); // the cancelled landing does nothing more
    EXPECT_EQ(calls, std::vector<std::string>{"returning 0"});
}

TEST_F(PullBackFixture, ARetractionOfAnotherSectionOrAnInactiveTabIsNotLandedHere) {
    ASSERT_TRUE(pullBack->retract(id(1), {}, now(), cards()));
    pullBack->follow(false, false);
    // Search, flight and fade take about 0.59 s together, so a landing would be over by now and
    // the retraction gone.
    scheduler.advance(1);
    EXPECT_FALSE(pullBack->returnFlight());
    EXPECT_TRUE(queue->retraction()); // it waits for the overlay of its tab
}

} // namespace
} // namespace tavrin::cards
