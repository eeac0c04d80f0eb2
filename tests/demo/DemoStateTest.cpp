/*
 * Checks the rules of a drag and of the transfer that may follow, with the time passed in as an
 * argument. updateGrab turns a touch into a grab with a pull, an opening time and a readiness;
 * releaseGrab then ends it as a transfer if it is ready and as a return flight if not. Transfer
 * derives its shown progress, landing and end from the release time and the duration.
 */
#include "demo/DemoState.h"

#include <gtest/gtest.h>

namespace tavrin::demo {
namespace {

const QSizeF kPhone(393, 852); // reach 0.58·393 = 227.9: the pull runs from x = 14 to 218
const QSizeF kNarrow(300, 640); // reach 174: the pull runs from 14 to 174

TEST(DemoState, PullOpeningAndReadinessFollowTheTouch) {
    struct Case {
        QSizeF stage;
        double x;
        double pull;
        bool opened;
        bool ready;
    };
    // On the phone the pull is (218 − x) / 204: x = 196.5 gives 0.105 and opens, x = 206 gives
    // 0.0588 and does not. On the narrow stage it is (174 − x) / 160, so x = 94 gives 0.5.
    const Case cases[] = {
        {kPhone, 196.5, 21.5 / 204, true, false},
        {kPhone, 218, 0, false, false},
        {kPhone, 300, 0, false, false},
        {kPhone, 14, 1, true, true},
        {kPhone, 0, 1, true, true},      // x = 0 always sends
        {kPhone, -40, 1, true, true},    // clamped to the stage
        {kPhone, 206, 12.0 / 204, false, false}, // 0.0588: not yet open
        {kNarrow, 174, 0, false, false},
        {kNarrow, 94, 0.5, true, false},
        // Pull 0.75 (x = 54), but only 0.5 − 54/105 of the cube is beyond the edge: a return.
        {kNarrow, 54, 0.75, true, false},
    };
    for (const Case& c : cases) {
        DemoState state;
        EXPECT_TRUE(state.updateGrab(QPointF(c.x, 300), c.stage, 5.0));
        ASSERT_TRUE(state.grab);
        EXPECT_NEAR(state.grab->pull, c.pull, 1e-12) << c.x;
        EXPECT_EQ(state.grab->openedAt.has_value(), c.opened) << c.x;
        EXPECT_EQ(state.grab->isReady, c.ready) << c.x;
    }
}

TEST(DemoState, AGrabKeepsItsStartAndFirstOpeningAndSinksAsItIsPulledIn) {
    DemoState state;
    EXPECT_TRUE(state.updateGrab(QPointF(196, 426), kPhone, 1.0));
    EXPECT_EQ(state.grab->center, QPointF(196, 426)); // pull 0.1 sinks nothing
    // updateGrab returns true for the touch that starts a grab and false while the same grab goes
    // on.
    EXPECT_FALSE(state.updateGrab(QPointF(150, 426), kPhone, 1.2));
    EXPECT_EQ(state.grab->startedAt, 1.0);
    EXPECT_EQ(state.grab->openedAt, 1.0);
    // Fully pulled in, the cube sits on the sending lane at 64 % of the height.
    state.updateGrab(QPointF(0, 426), kPhone, 1.4);
    EXPECT_DOUBLE_EQ(state.grab->center.y(), 0.64 * 852);
    EXPECT_EQ(state.grab->openedAt, 1.0);
    EXPECT_DOUBLE_EQ(state.grab->visibleFraction, 0.5);
    // Back out of the opening: the next opening has a new time.
    state.updateGrab(QPointF(300, 426), kPhone, 1.6);
    EXPECT_FALSE(state.grab->openedAt);
    state.updateGrab(QPointF(100, 426), kPhone, 1.8);
    EXPECT_EQ(state.grab->openedAt, 1.8);
}

TEST(DemoState, AReadyReleaseSendsAndAnyOtherFliesBackToTheCentre) {
    DemoState state;
    EXPECT_EQ(state.releaseGrab(1), DemoState::Release::None);

    state.simulatedDuration = 3;
    state.updateGrab(QPointF(0, 0.64 * 852), kPhone, 1.0);
    EXPECT_TRUE(state.durationLocked());
    EXPECT_EQ(state.releaseGrab(2.0), DemoState::Release::Sent);
    ASSERT_TRUE(state.transfer);
    EXPECT_EQ(state.transfer->releasedAt, 2.0);
    EXPECT_EQ(state.transfer->duration, 3);
    EXPECT_TRUE(state.playing);
    EXPECT_FALSE(state.grab);
    state.finishTransfer();
    EXPECT_FALSE(state.durationLocked());

    state.updateGrab(QPointF(150, 200), kPhone, 3.0);
    // Copied because releaseGrab clears the grab, and the flight is compared with where it was
    // held.
    const Grab held = *state.grab;
    EXPECT_EQ(state.releaseGrab(3.5), DemoState::Release::Returned);
    ASSERT_TRUE(state.returnFlight);
    EXPECT_TRUE(state.durationLocked());
    const QPointF centre(393 / 2.0, 852 / 2.0);
    EXPECT_EQ(state.returningGrab(kPhone, 3.5)->center, held.center);
    EXPECT_EQ(state.returningGrab(kPhone, 3.5)->pull, held.pull);
    // The flight takes 0.36 s, so 0.18 s is its middle. The opening time is kept while the pull
    // fades, but the grab is no longer ready.
    const Grab half = *state.returningGrab(kPhone, 3.5 + 0.18);
    EXPECT_NEAR(half.center.x(), (held.center.x() + centre.x()) / 2, 1e-9); // smootherstep(0.5) = 0.5
    EXPECT_NEAR(half.pull, held.pull / 2, 1e-12);
    EXPECT_EQ(half.openedAt, held.openedAt);
    EXPECT_FALSE(half.isReady);
    EXPECT_EQ(state.returningGrab(kPhone, 3.9)->center, centre);
    EXPECT_EQ(state.returningGrab(kPhone, 3.9)->pull, 0);
    // At 3.6 s the flight would still be under way, so the empty result shows that dropGrab ends
    // it.
    state.dropGrab();
    EXPECT_FALSE(state.returningGrab(kPhone, 3.6));
}

TEST(Transfer, VisibleProgressStartsSlowlyAndReachesOneAtTheDuration) {
    const Transfer transfer{Grab{}, 0, 4};
    struct Case {
        double e;
        double progress;
    };
    // Up to 0.5 s the shown progress grows by 0.2 a second. At 0.57 s it has closed half the gap
    // between 0.1 and the true 0.57 / 4 = 0.1425, which gives 0.12125; at 2 s it is the plain 2 /
    // 4.
    const Case cases[] = {{0, 0}, {0.25, 0.05}, {0.5, 0.1}, {0.57, 0.1 + 0.5 * (0.57 / 4 - 0.1)}, {2, 0.5},
                          {4, 1}, {9, 1}};
    for (const Case& c : cases) {
        EXPECT_NEAR(transfer.visibleProgress(c.e), c.progress, 1e-12) << c.e;
    }
    // A half-second transfer lasts as if it took 0.64 s.
    const Transfer shortest{Grab{}, 10, 0.5};
    EXPECT_EQ(shortest.paddedDuration(), 0.64);
    EXPECT_DOUBLE_EQ(shortest.landsAt(false), 10 + 0.64 + 0.2 + 0.86);
    EXPECT_DOUBLE_EQ(shortest.landsAt(true), 10 + 0.64 + 0.2 + 0.24);
    // In numbers, the landing comes at 11.7 s, or 11.08 s with the shorter flight, and the end at
    // 11.9 s, after both.
    EXPECT_DOUBLE_EQ(shortest.endsAt(), 10 + 0.64 + 1.26);
}

} // namespace
} // namespace tavrin::demo
