/*
 * Checks the arithmetic that places the trial hint along its route, then the animation that brings
 * it in and takes it out. Travel is counted in hint lengths: 0 is the start, 1 the resting place,
 * and larger values lead on past it. displayedTravel and exitTravel work from the shape and
 * numbers they are given, while HintTravel keeps state and is asked for its values at a scheduler
 * time.
 */
#include "cube/TrialHint.h"

#include <gtest/gtest.h>

namespace tavrin::cube {
namespace {

constexpr double kLineHeight = 15 * 1.07 * 0.9;

TrialHintShape hint(bool slides, std::optional<HintMotion> motion = std::nullopt) {
    TrialHintShape shape;
    shape.origin = {250, 400};
    shape.length = 110;
    shape.rightward = true;
    shape.dropsThenTurns = true;
    shape.slidesUnderCube = slides;
    shape.motion = motion;
    return shape;
}

TEST(TrialHint, TheDisplayedTravelFollowsTheDrag) {
    using Kind = HintMotion::Kind;
    // Worked out for the sliding shape, because it is the cap in the 5000 point case, which slides
    // too.
    const double exit = exitTravel(hint(true), 390, kLineHeight);
    struct Case {
        const char* what;
        TrialHintShape shape;
        double travel;
        double shown;
    };
    const Case cases[] = {
        {"half way, sliding from under the cube", hint(true), 0.5, 0.25},
        {"half way", hint(false), 0.5, 0.5},
        {"beyond the edge", hint(true), 1.3, 1.3},
        {"into the cube", hint(true, HintMotion{Kind::IntoCube, 1}), 1, -0.5},
        {"into the cube, not sliding", hint(false, HintMotion{Kind::IntoCube, 1}), 1, 0},
        {"half into the cube", hint(false, HintMotion{Kind::IntoCube, 0.5}), 1, 0.5},
        {"along the pull arc, capped", hint(true, HintMotion{Kind::AlongPullArc, 3}), 1, kFurthestPullTravel},
        {"a little along the pull arc", hint(true, HintMotion{Kind::AlongPullArc, 0.5}), 1,
         1 + std::pow(0.5, 1.65) * (kFurthestPullTravel - 1)},
        // The arc's path is 110 x 1.1 / 0.8912 points long.
        {"toward the edge", hint(true, HintMotion{Kind::TowardTavrin, 20}), 1,
         1 + std::pow(20, 1.4) / (110 * 1.1 / 0.8912073600614354)},
        {"toward the edge, as far as it leaves", hint(true, HintMotion{Kind::TowardTavrin, 5000}), 1, exit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(displayedTravel(c.shape, c.travel, 390, kLineHeight), c.shown, 1e-9);
    }
}

TEST(TrialHint, AnExitTakesTheHintPastTheEdgeWithRoomForItsLines) {
    const TrialHintShape shape = hint(false);
    const double exit = exitTravel(shape, 390, kLineHeight);
    const CueRoute route = CueRoute::make(shape.shape(), true, shape.length);
    // The tail, a length behind the head, ends 16 points past the edge (the route ends level, so its lines
    // need no more room).
    EXPECT_NEAR(shape.origin.x() + route.point((exit - 1) * shape.length).x(), 390 + 16, 1e-6);
    // A hint that curves down has the furthest pull travel as its exit, not a distance measured to
    // the edge.
    TrialHintShape down = shape;
    down.curvesDown = true;
    down.dropsThenTurns = false;
    EXPECT_EQ(exitTravel(down, 390, kLineHeight), kFurthestPullTravel);
}

// The exit lasts 0.42 s, so 0.21 is its middle and the second step completes it. Showing the hint
// again sets the travel to 0 at once, holds it there for kReturnPause and then springs; without
// that reset it would run backward from 1.8.
TEST(HintTravel, SpringsInAndComesBackFromNothingAfterAnExit) {
    ManualScheduler scheduler;
    HintTravel travel(scheduler, true);
    EXPECT_EQ(travel.travel(scheduler.now()), 0);
    travel.show(false);
    scheduler.advance(0.1);
    EXPECT_GT(travel.travel(scheduler.now()), 0);
    scheduler.advance(3);
    EXPECT_NEAR(travel.travel(scheduler.now()), 1, 1e-3);

    travel.exit(1.8, true, false);
    scheduler.advance(0.21);
    EXPECT_GT(travel.travel(scheduler.now()), 1);
    EXPECT_NEAR(travel.opacity(scheduler.now()), 0.5, 1e-6) << "eased in and out, half way";
    scheduler.advance(0.21);
    EXPECT_NEAR(travel.travel(scheduler.now()), 1.8, 1e-9);
    EXPECT_EQ(travel.opacity(scheduler.now()), 0);

    travel.show(false);
    EXPECT_EQ(travel.travel(scheduler.now()), 0);
    EXPECT_EQ(travel.opacity(scheduler.now()), 0) << "the ink comes back with the same easing";
    scheduler.advance(HintTravel::kReturnPause - 0.001);
    EXPECT_EQ(travel.travel(scheduler.now()), 0);
    scheduler.advance(0.05);
    EXPECT_GT(travel.travel(scheduler.now()), 0);
    EXPECT_LT(travel.travel(scheduler.now()), 1);
    scheduler.advance(0.42);
    EXPECT_EQ(travel.opacity(scheduler.now()), 1);
}

// With false as the second constructor argument, showing and leaving take effect at the same
// instant: nothing in this test advances the scheduler.
TEST(HintTravel, UnderReducedMotionJumps) {
    ManualScheduler scheduler;
    HintTravel travel(scheduler, false);
    travel.show(true);
    EXPECT_EQ(travel.travel(scheduler.now()), 1);
    travel.exit(1.5, false, true);
    EXPECT_EQ(travel.travel(scheduler.now()), 1.5);
    travel.show(true);
    EXPECT_EQ(travel.travel(scheduler.now()), 1);
    // A hidden hint that was never shown exits without moving.
    HintTravel hidden(scheduler, false);
    hidden.exit(1.5, false, false);
    EXPECT_EQ(hidden.travel(scheduler.now()), 1.5);
}

} // namespace
} // namespace tavrin::cube
