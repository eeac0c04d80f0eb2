/*
 * Plays recovery cues on a manual clock and checks what the plume's feed shows before, during and
 * after a run. A cue passes from show to activeCue, the frame clock then drives the feed, and the
 * end of the run clears the cue and stops the clock. Time moves only when a test advances the
 * scheduler.
 */
#include "platform/animation/FrameClock.h"
#include "platform/runtime/Scheduler.h"
#include "surface/ui/RecoveryPlume.h"

#include <gtest/gtest.h>

namespace tavrin::surface {
namespace {

// The scheduler comes first because the frame clock and the plume are both built on it and must be
// destroyed before it.
struct PlumeFixture {
    ManualScheduler scheduler;
    animation::FrameClock frames{scheduler};
    RecoveryPlume plume{frames, scheduler};

    double now() const { return scheduler.clock().mediaTime(); }
    bool lit() { return plume.feed()->frame().geometry.w > 0; }
};

TEST(RecoveryPlume, PlaysOnceForEachNewCueAndThenGoesIdle) {
    PlumeFixture f;
    const TavrinRecoveryCue cue{f.now() + 0.5, false};
    f.plume.show(cue, 390, 0);
    f.scheduler.advance(0.25);
    EXPECT_FALSE(f.lit()); // before its start the light is empty
    f.scheduler.advance(0.5);
    ASSERT_TRUE(f.lit());
    const EffectFrame frame = f.plume.feed()->frame();
    EXPECT_EQ(frame.geometry, (Float4{214, 390, 104, 1}));
    // The clock stands at 0.75 and the cue began at 0.5, so 0.25 of the run has passed; the
    // tolerance leaves room for the frame's own time.
    EXPECT_NEAR(frame.motion.x, 0.25 / RecoveryPlume::kDuration, 0.02);

    f.scheduler.advance(RecoveryPlume::kDuration);
    EXPECT_FALSE(f.lit());
    EXPECT_FALSE(f.plume.activeCue().has_value());
    EXPECT_FALSE(f.frames.isRunning());
    // A timer left behind would keep waking the app after the plume has gone.
    EXPECT_EQ(f.scheduler.pendingCount(), 0U);

    f.plume.show(std::nullopt, 390, 0);
    f.plume.show(cue, 390, 0); // the same cue again does not replay
    EXPECT_FALSE(f.plume.activeCue().has_value());
    EXPECT_FALSE(f.frames.isRunning());
}

TEST(RecoveryPlume, CuesThatCannotPlayShowNothing) {
    PlumeFixture f;
    f.plume.show(TavrinRecoveryCue{f.now(), true}, 390, 0); // reduced motion
    EXPECT_FALSE(f.plume.activeCue().has_value());
    EXPECT_EQ(f.scheduler.pendingCount(), 0U);
    EXPECT_FALSE(f.frames.isRunning());

    const TavrinRecoveryCue late{f.now() - 2, false};
    f.plume.show(late, 390, 0);
    // The run is already over at the first frame, so the frame is idle although the cue is cleared
    // only by runDue.
    EXPECT_EQ(f.plume.frameAt(f.now()), idleEffectFrame());
    f.scheduler.runDue(); // finished at once
    EXPECT_FALSE(f.plume.activeCue().has_value());
    EXPECT_FALSE(f.lit());
}

TEST(RecoveryPlume, ANewCueReplacesARunningOne) {
    PlumeFixture f;
    f.plume.show(TavrinRecoveryCue{f.now(), false}, 390, 20);
    // The area is 214 high, as in the first test's geometry, plus the 20 passed to show.
    EXPECT_EQ(f.plume.areaHeight(), 234);
    f.scheduler.advance(1);
    const TavrinRecoveryCue next{f.now(), false};
    f.plume.show(next, 390, 20);
    // Both runs last more than one second and at most two, so the end of the first must not clear
    // the second.
    f.scheduler.advance(1); // the first run's end has passed; the second still plays
    EXPECT_EQ(f.plume.activeCue(), next);
    EXPECT_TRUE(f.lit());
    f.scheduler.advance(1);
    EXPECT_FALSE(f.plume.activeCue().has_value());
}

} // namespace
} // namespace tavrin::surface
