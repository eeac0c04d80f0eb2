/*
 * Checks the surface work that runs on the scheduler: receipts closing, faded runs being removed,
 * bursts expiring and the loop that drives haptics for a held file. Each test starts something
 * through the controls, advances the clock to just before or just after a due time and looks at
 * what is left. Several restart or cancel the work halfway, to show that a clean-up belonging to
 * an older state doesn't touch the newer one. Haptic updates are counted, so an extra one fails a
 * test as a missing one does.
 */
#include "SurfaceFixture.h"

#include <vector>

namespace tavrin::surface {
namespace {

using SurfaceTasksTest = SurfaceFixture;

// Confirms the first item after half a second and the second after a second, which ends the send.
Task<std::optional<double>> twoConfirmations(Scheduler& scheduler, std::vector<QUuid> items,
                                             outgoing::OutgoingSend::Acknowledge acknowledge, CancellationToken token) {
    // The items, callback and token are taken by value because the coroutine outlives the call
    // that made it. The scheduler is held by reference and must outlive the send.
    for (const QUuid& item : items) {
        co_await sleepFor(scheduler, 0.5, token);
        acknowledge(item, scheduler.clock().mediaTime());
    }
    // No time passes after the last acknowledgement, so for two items the send ends 1 s in, at the
    // moment of the second confirmation.
    co_return scheduler.clock().mediaTime();
}

TEST_F(SurfaceTasksTest, ASentStacksReceiptHoldsUntilItsLastCardHasGoneAndThenTakesTheEdge) {
    const link::TavrinFilePreview stack = outgoing::stackOf(2);
    // Opens the edge with a drag, which the enqueue below must release.
    controls.track(xFor(0.9));
    outgoing::OutgoingSend send;
    send.link = &queueLink;
    send.tavrin = controls.sendControls();
    send.snapshot = stack;
    send.revealTiles = [](const std::set<QUuid>&) {};
    // Copies the two ids into the callback, so the send doesn't depend on the local stack.
    send.send = [this, items = std::vector<QUuid>{stack.items[0].id, stack.items[1].id}](
                    outgoing::OutgoingSend::Acknowledge acknowledge, CancellationToken token) {
        return twoConfirmations(scheduler, items, std::move(acknowledge), std::move(token));
    };
    send.completion = [](std::exception_ptr) {};
    ASSERT_TRUE(queue->enqueue(std::move(send)));
    EXPECT_FALSE(model.side().sideDragPull()) << "released";
    const double begun = now();
    // Reaches both confirmations, at 0.5 s and 1 s, and with them the end of the send.
    scheduler.advance(1.0);

    // A reference, not a copy: the check after the later advances reads the receipt as it is by
    // then.
    const auto& receipt = model.side().receipt();
    ASSERT_TRUE(receipt.confirmation);
    EXPECT_FALSE(receipt.keepsOpen);
    // The second card departs at the confirmation, 1 s in, and is gone 0.26 s later.
    EXPECT_NEAR(receipt.confirmation->holdUntil.value(), begun + 1.0 + 0.26, 1e-9);
    EXPECT_EQ(receipt.confirmation->holdUntil, queue->departureEnd(link::TavrinFilePreview::Edge::Left));
    // Stops a microsecond before the receipt is due to close; the 2 µs step below passes that
    // moment by the same margin.
    scheduler.advance(0.26 + SideSend::kReceiptClose - 1e-6);
    EXPECT_TRUE(model.side().playback()) << "the receipt holds the edge";
    EXPECT_FALSE(model.side().playback()->isFading());
    scheduler.advance(2e-6);
    EXPECT_FALSE(receipt.confirmation);
    EXPECT_FALSE(model.side().playback()) << "its light had gone with the receipt";
}

TEST_F(SurfaceTasksTest, ARunIsRemovedAtItsFadeEndUnlessItWasRevivedMeanwhile) {
    controls.track(xFor(0.5));
    controls.cancel();
    // Still within the fade, so the next track revives the same run and marks it as reopening
    // instead of opening a new one.
    scheduler.advance(0.3);
    controls.track(xFor(0.5));
    EXPECT_TRUE(model.side().playback()->reopening);
    // Long enough to pass the time at which the first cancel would have removed the run.
    scheduler.advance(1);
    ASSERT_TRUE(model.side().playback()) << "revived during its fade: the old clean-up does nothing";

    controls.cancel();
    scheduler.advance(Playback::kFadeDuration - 1e-6);
    EXPECT_TRUE(model.side().playback());
    scheduler.advance(2e-6);
    EXPECT_FALSE(model.side().playback());
}

TEST_F(SurfaceTasksTest, ANewerBurstRestartsTheBurstsTime) {
    const double first = now();
    controls.beginSending(QPointF(130, 300));
    scheduler.advance(0.2);
    controls.beginSending(QPointF(130, 320));
    // Stands 0.01 s past the end of the first burst's own lifetime, so a timer left over from it
    // would already have removed the new burst.
    scheduler.advance(ExpiringBurst::kLifetime - 0.2 + 0.01);
    ASSERT_TRUE(model.side().burst()) << "the first burst's task was cancelled";
    // The steps add up to 0.2 s plus one lifetime, less a microsecond, which is just before the
    // second burst's end.
    scheduler.advance(0.2 - 0.01 - 1e-6);
    EXPECT_TRUE(model.side().burst());
    scheduler.advance(2e-6);
    EXPECT_FALSE(model.side().burst());
    EXPECT_NEAR(now() - first, 0.2 + ExpiringBurst::kLifetime, 1e-5);
    controls.finish(false, std::nullopt);
}

TEST_F(SurfaceTasksTest, TheOutgoingReceiptsEndClosesTheEdgeUnlessADragHoldsIt) {
    // A drag is on the edge at the finish, at the receipt's end, at both or at neither. The two
    // times are separate because the first decides whether the receipt keeps the edge open, the
    // second whether the edge may then fade.
    struct Case {
        const char* name;
        bool dragAtFinish; // the receipt keeps the edge open
        bool dragAtEnd;
        bool runAfter;
        bool fadingAfter;
    };
    const Case cases[] = {
        {"a plain receipt takes the edge with it", false, false, false, false},
        {"a receipt that kept the edge open lets it fade", true, false, true, true},
        {"a drag still on the edge keeps it", true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.dragAtFinish) {
            controls.track(xFor(0.9));
        }
        controls.beginSending(QPointF(130, 300));
        controls.finish(true, now());
        ASSERT_TRUE(model.side().receipt().confirmation);
        EXPECT_EQ(model.side().receipt().keepsOpen, c.dragAtFinish);
        // The drag ends while the receipt is still showing. The fade has to wait for the receipt,
        // so cancelling doesn't start it here.
        if (c.dragAtFinish && !c.dragAtEnd) {
            controls.cancel();
            EXPECT_FALSE(model.side().playback()->isFading()) << "the receipt holds the edge";
        }
        // Late enough for the receipt to be gone, yet early enough that a fade begun at its end is
        // still running in the second case.
        scheduler.advance(0.2 + SideSend::kReceiptClose);
        EXPECT_FALSE(model.side().receipt().confirmation);
        EXPECT_EQ(model.side().playback().has_value(), c.runAfter);
        if (c.runAfter) {
            EXPECT_EQ(model.side().playback()->isFading(), c.fadingAfter);
        }
        // Clears whatever run the case left, since the next one must start with a closed edge. The
        // assertion stops the test if that fails.
        controls.cancel();
        scheduler.advance(Playback::kFadeDuration);
        ASSERT_FALSE(model.side().playback());
    }
}

TEST_F(SurfaceTasksTest, OnlyAnOpenRunDrivesTheHapticsAndLosingTheRunStopsThem) {
    controls.track(xFor(0.9));
    // The run's start time serves as the identity of the gesture that the haptics follow.
    const double opened = model.side().playback()->startedAt;
    model.tick(now());
    ASSERT_EQ(haptics.updates.size(), 1u);
    EXPECT_EQ(haptics.updates.back().tracking, opened);

    controls.cancel();
    // Read after the cancel, so a stop made by the cancel itself isn't counted below.
    const int stops = haptics.stops;
    model.tick(now());
    ASSERT_EQ(haptics.updates.size(), 2u);
    EXPECT_FALSE(haptics.updates.back().tracking) << "a fading run follows nothing";
    // Once the fade has removed the run, the next tick sends one stop and no further update.
    scheduler.advance(Playback::kFadeDuration);
    model.tick(now());
    EXPECT_EQ(haptics.stops, stops + 1) << "the light lost its run";
    EXPECT_EQ(haptics.updates.size(), 2u);

    model.setScenePhase(ScenePhase::inactive);
    // The run still opens in the inactive scene; it is the tick that holds back the update.
    controls.track(xFor(0.9));
    model.tick(now());
    EXPECT_EQ(haptics.updates.size(), 2u) << "nothing while the scene is not active";
    model.setScenePhase(ScenePhase::active);
    controls.beginSending(QPointF(130, 300));
    model.tick(now());
    EXPECT_EQ(haptics.updates.size(), 2u) << "nothing while a receipt is awaited";
    controls.finish(false, std::nullopt);
}

TEST_F(SurfaceTasksTest, TheHeldFileLoopUpdatesEvery16MsUntilItsHoldEnds) {
    controls.trackHeldFile(QPointF(300, 400), std::nullopt);
    const double held = model.side().fileHold()->startedAt;
    // The loop updates at once and then every 16 ms: 0, 16, 32 and 48 ms fall within 50 ms, and
    // the next is due at 64 ms.
    scheduler.advance(0.05);
    ASSERT_EQ(haptics.updates.size(), 4u) << "at 0, 16, 32 and 48 ms";
    EXPECT_EQ(haptics.updates.back().tracking, held);
    EXPECT_EQ(haptics.updates.back().fileProximity, model.side().fileHold()->proximity);
    EXPECT_FALSE(haptics.updates.back().inside);
    controls.setFileDropReady(true);
    // Takes the clock to 66 ms, past the update due at 64 ms but short of the one at 80 ms, so
    // exactly one update carries the new state.
    scheduler.advance(0.016);
    EXPECT_TRUE(haptics.updates.back().inside) << "a file over the side drop zone";

    model.tick(now());
    const std::size_t updates = haptics.updates.size();
    EXPECT_EQ(updates, 5u) << "the frame's drive leaves a held file to the loop";
    controls.endFileHold();
    scheduler.advance(0.1);
    EXPECT_EQ(haptics.updates.size(), updates);

    controls.trackHeldFile(QPointF(300, 400), std::nullopt);
    // The new hold has sent nothing yet, as its first update waits for the scheduler. Leaving the
    // active scene before that keeps the count unchanged.
    model.setScenePhase(ScenePhase::inactive);
    scheduler.advance(0.1);
    EXPECT_EQ(haptics.updates.size(), updates) << "the loop runs only in the active scene";
}

TEST_F(SurfaceTasksTest, TheHeldFileLoopEndsWhenTheSurfaceDisappearsAndResumesWhenItReappears) {
    controls.trackHeldFile(QPointF(300, 400), std::nullopt);
    scheduler.advance(0.02);
    const int stops = haptics.stops;
    // The hold itself isn't ended here, which is why appearing again can resume its loop.
    model.disappear();
    EXPECT_EQ(haptics.stops, stops + 1);
    const std::size_t updates = haptics.updates.size();
    scheduler.advance(0.1);
    EXPECT_EQ(haptics.updates.size(), updates) << "a surface gone from view drives no haptics";

    model.appear();
    // One millisecond is enough for the resumed loop's immediate update and too short for a second
    // one 16 ms later.
    scheduler.advance(0.001);
    EXPECT_EQ(haptics.updates.size(), updates + 1) << "the hold still on when it is shown again";
    controls.endFileHold();
}

} // namespace
} // namespace tavrin::surface
