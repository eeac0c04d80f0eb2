/*
 * Samples scroll motions as plain functions of time, with no view or clock: a test creates one
 * from a start time and positions, then asks position() at chosen times. The end is checked with
 * exact equality, since a motion must land on its target and not merely close to it.
 */
#include "ui/collection/ScrollMotion.h"

#include <cmath>
#include <gtest/gtest.h>

namespace tavrin::ui::collection {
namespace {

TEST(ScrollMotion, AGlideSlowsDownAndRestsWhereItsSpeedCarriesIt) {
    // Starts at time 10, not 0, so a formula that forgets to subtract the start time fails. The
    // edges at 0 and 5000 are the bounds of the glide.
    const auto motion = ScrollMotion::glide(10, 100, 1000, 0, 5000, true);
    EXPECT_EQ(motion.position(10), 100);
    EXPECT_DOUBLE_EQ(motion.target(), 100 + 1000 / ScrollMotion::kDecayRate);
    // Each half of the way takes as long: the speed falls by the same factor every second.
    const double half = 10 + std::log(2) / ScrollMotion::kDecayRate;
    // The distance still to go shrinks as exp(-kDecayRate * t), which is one half at t = ln 2 /
    // kDecayRate.
    EXPECT_NEAR(motion.position(half), 100 + 0.5 * 1000 / ScrollMotion::kDecayRate, 1e-9);
    EXPECT_FALSE(motion.isFinished(motion.endsAt() - 0.01));
    EXPECT_EQ(motion.position(motion.endsAt()), motion.target());
    // The curve only approaches its target, so the motion ends once it is near and takes the last
    // bit in one step. That step may be no larger than kRestDistance; 1e-3 allows for the final
    // microsecond.
    EXPECT_NEAR(motion.position(motion.endsAt() - 1e-6), motion.target(), ScrollMotion::kRestDistance + 1e-3);
}

TEST(ScrollMotion, AGlideToATargetAndAnAnimationEndExactlyThere) {
    const auto glide = ScrollMotion::glideTo(0, 50, -300);
    EXPECT_EQ(glide.position(glide.endsAt()), -300);
    EXPECT_GT(glide.position(0.1), -300);
    EXPECT_LT(glide.position(0.1), 50);

    const auto animation = ScrollMotion::animate(0, 0, 900);
    EXPECT_EQ(animation.endsAt(), ScrollMotion::kAnimationDuration);
    // Half the time covers half of the 900 points, as the easing is symmetric.
    EXPECT_DOUBLE_EQ(animation.position(ScrollMotion::kAnimationDuration / 2), 450);
    EXPECT_EQ(animation.position(1), 900);
    // An animation that goes nowhere is over when it starts.
    EXPECT_TRUE(ScrollMotion::animate(0, 20, 20).isFinished(0));
}

TEST(ScrollMotion, AGlidePastAnEdgeOvershootsItOnlyWhenItBounces) {
    struct Case {
        double velocity;
        bool bounces;
        double edge;
    };
    for (const Case c : {Case{3000, true, 1000}, Case{3000, false, 1000}, Case{-3000, true, 0}, Case{-3000, false, 0}}) {
        SCOPED_TRACE(c.velocity);
        SCOPED_TRACE(c.bounces);
        const auto motion = ScrollMotion::glide(0, 500, c.velocity, 0, 1000, c.bounces);
        double beyond = 0;
        for (double t = 0; t < motion.endsAt(); t += 1.0 / 240) {
            const double y = motion.position(t);
            // Measured outward from the edge, so it is positive past either end: y 1020 at edge
            // 1000 and y -20 at edge 0 both give 20. Starting from 0 ignores the samples inside.
            beyond = std::max(beyond, c.velocity > 0 ? y - c.edge : c.edge - y);
        }
        // More than one point past the edge counts as an overshoot, so rounding does not.
        EXPECT_EQ(beyond > 1, c.bounces);
        EXPECT_EQ(motion.target(), c.edge);
        EXPECT_EQ(motion.position(motion.endsAt()), c.edge);
    }
}

TEST(ScrollMotion, ASpringBackReturnsToTheEdgeWithoutCrossingIt) {
    const auto motion = ScrollMotion::springBack(0, -120, 0, -50);
    for (double t = 0; t < motion.endsAt(); t += 1.0 / 240) {
        // The motion comes from -120, below the edge, so a sample above -50 would mean it swung
        // across. Equality is allowed because it may arrive.
        EXPECT_LE(motion.position(t), -50);
    }
    EXPECT_LT(motion.endsAt(), 1.5);
    EXPECT_EQ(motion.position(motion.endsAt()), -50);
}

} // namespace
} // namespace tavrin::ui::collection
