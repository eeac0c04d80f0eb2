/*
 * Moves an animated value along a hand-driven clock and checks what it shows at given times and
 * when its completions run. value() and sample() work the motion out from the time they are given,
 * so nothing has to tick in between. Completions go through the scheduler, so a test must call
 * runDue(), advance() or advanceTo() before it sees one.
 */
#include "platform/animation/AnimatedValue.h"

#include <gtest/gtest.h>
#include <vector>

namespace tavrin::animation {
namespace {

TEST(AnimatedValue, AnimationFreeChangeSetsTheValueAtOnce) {
    ManualScheduler scheduler;
    AnimatedValue value(scheduler, 3);
    int completions = 0;
    value.set(8, std::nullopt, [&] { ++completions; });
    EXPECT_EQ(value.value(scheduler.now()), 8);
    EXPECT_FALSE(value.isAnimating(scheduler.now()));
    EXPECT_EQ(completions, 0) << "never inside set()";
    // No time has to pass: the completion is due from the moment of the change and just needs its
    // turn.
    scheduler.runDue();
    EXPECT_EQ(completions, 1);
}

TEST(AnimatedValue, IsAPureFunctionOfTime) {
    ManualScheduler scheduler;
    const double start = scheduler.now();
    AnimatedValue value(scheduler, 0);
    value.set(1, Animation::spring(0.5, 1.0));
    const double at014 = value.value(start + 0.14);
    scheduler.advance(1.0);
    EXPECT_EQ(value.value(start + 0.14), at014) << "asking later gives the same answer";
    // Critically damped motion from rest follows 1 - (1 + wt)e^(-wt). With w = 2 pi / 0.5 and t =
    // 0.14, wt is 1.7593 and the result 1 - 2.7593 * 0.17216 = 0.5249.
    EXPECT_NEAR(at014, 0.5249417268892176, 1e-12);
    EXPECT_EQ(value.value(start - 1), 0) << "before the change it stands where it was";
    EXPECT_EQ(value.value(value.endsAt()), 1) << "settled exactly on the target";
    EXPECT_EQ(value.sample(value.endsAt()).velocity, 0);
}

TEST(AnimatedValue, RetargetedSpringKeepsPositionAndVelocity) {
    ManualScheduler scheduler;
    AnimatedValue value(scheduler, 0);
    value.set(100, Animation::spring(0.4, 0.8));
    scheduler.advance(0.1);
    const MotionSample before = value.sample(scheduler.now());
    // Makes sure there is real speed to hand over; near zero, a spring that dropped its velocity
    // could pass the comparison below.
    ASSERT_GT(before.velocity, 100);
    value.set(-50, Animation::spring(0.3, 1.0));
    const MotionSample after = value.sample(scheduler.now());
    EXPECT_EQ(after.position, before.position);
    EXPECT_EQ(after.velocity, before.velocity);
    EXPECT_GT(value.value(scheduler.now() + 0.01), before.position) << "it keeps going before it turns";
    EXPECT_EQ(value.target(), -50);
}

TEST(AnimatedValue, CurveInterruptedBySpringHandsOverItsVelocity) {
    ManualScheduler scheduler;
    AnimatedValue value(scheduler, 0);
    value.set(10, Animation::linear(1.0));
    scheduler.advance(0.5);
    EXPECT_EQ(value.value(scheduler.now()), 5);
    // The ramp covers 10 in 1 s, so the spring takes over at position 5 with velocity 10.
    value.set(10, Animation::spring(0.5, 1.0));
    EXPECT_EQ(value.sample(scheduler.now()).velocity, 10);
    value.set(0, Animation::easeOut(0.2));
    EXPECT_EQ(value.value(scheduler.now()), 5) << "a curve starts from where the value is";
    EXPECT_EQ(value.value(scheduler.now() + 0.2), 0);
}

TEST(AnimatedValue, MovingByShiftsARunningChangeWithoutRestartingIt) {
    ManualScheduler scheduler;
    const double start = scheduler.now();
    AnimatedValue moved(scheduler, 0);
    AnimatedValue still(scheduler, 0);
    moved.set(100, Animation::spring(0.33, 0.84));
    still.set(100, Animation::spring(0.33, 0.84));
    scheduler.advance(0.1);
    // Start and target shift together, so the distance still to go, and with it the end time,
    // stays the same.
    moved.moveBy(25);
    EXPECT_EQ(moved.target(), 125);
    for (const double t : {0.1, 0.2, 0.5}) {
        EXPECT_NEAR(moved.value(start + t), still.value(start + t) + 25, 1e-9) << t;
    }
    EXPECT_EQ(moved.endsAt(), still.endsAt());
    // At rest it simply moves.
    scheduler.advance(5);
    moved.moveBy(-5);
    EXPECT_EQ(moved.value(scheduler.now()), 120);
}

TEST(AnimatedValue, CompletionRunsWhenTheMoveEndsOrIsReplaced) {
    ManualScheduler scheduler;
    AnimatedValue value(scheduler, 0);
    std::vector<int> completed;
    value.set(1, Animation::easeInOut(0.4), [&] { completed.push_back(1); });
    scheduler.advance(0.39);
    EXPECT_TRUE(completed.empty());
    scheduler.advance(0.01);
    EXPECT_EQ(completed, std::vector<int>{1});

    value.set(0, Animation::spring(0.33, 0.84), [&] { completed.push_back(2); });
    const double settles = value.endsAt();
    scheduler.advance(0.1);
    // Replacing move 2 makes its completion due now, and its old end time must not run it again.
    // Move 3 starts 0.1 s later and farther from its target, so it is still under way at that old
    // end.
    value.set(2, Animation::spring(0.33, 0.84), [&] { completed.push_back(3); });
    EXPECT_EQ(completed, (std::vector<int>{1})) << "the replaced completion waits for the next turn";
    scheduler.runDue();
    EXPECT_EQ(completed, (std::vector<int>{1, 2}));
    scheduler.advanceTo(settles);
    EXPECT_EQ(completed, (std::vector<int>{1, 2})) << "the replaced move's end time no longer counts";
    scheduler.advanceTo(value.endsAt());
    EXPECT_EQ(completed, (std::vector<int>{1, 2, 3}));
}

TEST(AnimatedValue, PendingCompletionsGoWithTheValue) {
    ManualScheduler scheduler;
    int completions = 0;
    {
        AnimatedValue value(scheduler, 0);
        value.set(1, Animation::linear(0.2), [&] { ++completions; });
        // When the block ends, the replaced move's completion is queued and the other waits for
        // the end at 0.2 s. Neither may run once the value is destroyed.
        value.set(2, Animation::linear(0.2), [&] { ++completions; });
    }
    scheduler.advance(1);
    EXPECT_EQ(completions, 0);
}

} // namespace
} // namespace tavrin::animation
