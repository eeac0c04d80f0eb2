/*
 * Checks the animations of the pairing cube as functions of time: the flight to its parking place,
 * the return to a tile and the callbacks around that return. sample() computes a state from the
 * start time and the time asked for, so moments can be tested in any order. TileReturnTimeline
 * adds scheduled calls, which a ManualScheduler runs as the test advances its clock. Reduced
 * motion is checked beside the normal case throughout.
 */
#include "preview/PairingCubeFlights.h"
#include "platform/runtime/Scheduler.h"

#include <gtest/gtest.h>
#include <vector>

namespace tavrin::preview {
namespace {

// Round numbers keep the results easy to follow; the aspect of 2 makes the height half the width.
PairingCubeFlight flight() {
    PairingCubeFlight f;
    f.releaseCenter = {100, 200};
    f.parkingCenter = {300, 600};
    f.width = 200;
    f.releaseAngle = 10;
    f.aspect = 2;
    f.releasedAt = 50;
    return f;
}

TEST(PairingCubeFlight, ShrinksAndStraightensAlongAQuarterArcOntoItsParkingPlace) {
    struct Case {
        double time;
        bool reduceMotion;
        QPointF center;
        double width;
        double angle;
    };
    // Halfway through the 0.54 seconds the eased progress is 1 - 0.5^3 = 0.875. The width is then
    // 200 * (1 - 0.48 * 0.875) = 116 and the angle 10 * (1 - 0.7 * 0.875) = 3.875. On the arc,
    // 0.875 of 90 degrees is 78.75: x advances by its sine and y by one minus its cosine.
    const Case cases[] = {
        {49, false, {100, 200}, 200, 10},           // before the release
        {50, false, {100, 200}, 200, 10},
        {50.27, false, {100 + 0.9807852804 * 200, 200 + (1 - 0.1950903220) * 400}, 116, 3.875}, // p = 0.875
        {50.54, false, {300, 600}, 104, 3},         // parked: 52 % wide, 30 % of the tilt
        {60, false, {300, 600}, 104, 3},
        {49, true, {300, 600}, 104, 0},             // reduced motion: parked and upright at once
        {50.27, true, {300, 600}, 104, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.time << (c.reduceMotion ? " reduced" : ""));
        const auto sample = flight().sample(c.time, c.reduceMotion);
        EXPECT_NEAR(sample.center.x(), c.center.x(), 1e-6);
        EXPECT_NEAR(sample.center.y(), c.center.y(), 1e-6);
        EXPECT_NEAR(sample.size.width(), c.width, 1e-9);
        EXPECT_NEAR(sample.size.height(), c.width / 2, 1e-9);
        EXPECT_NEAR(sample.angle, c.angle, 1e-9);
    }
    // The flight still counts as flying at 50.54, when the table has it parked, and no longer at
    // 50.55.
    EXPECT_TRUE(flight().isFlying(50.54, false));
    EXPECT_FALSE(flight().isFlying(50.55, false));
    // With reduced motion there is no flight, not even at the moment of release.
    EXPECT_FALSE(flight().isFlying(50, true));
}

// The image's 100 by 50 gives the starting height, and the destination's centre is (120, 120).
PairingCubeTileReturn tileReturn(double startedAt) {
    PairingCubeTileReturn r;
    r.image = QImage(100, 50, QImage::Format_ARGB32);
    r.center = {0, 0};
    r.width = 100;
    r.angle = 20;
    r.destination = {100, 100, 40, 40};
    r.startedAt = startedAt;
    return r;
}

TEST(PairingCubeTileReturn, TakesTheTilesShapeAndFadesAfterItArrives) {
    struct Case {
        double elapsed;
        bool reduceMotion;
        QPointF center;
        QSizeF size;
        double angle;
        double opacity;
    };
    // Halfway through the 0.31 seconds, size and angle are midway: 100 by 50 and 40 by 40 give 70
    // by 45, and 20 degrees give 10. The fade takes another 0.12 seconds, so 0.37 shows half.
    // Reduced motion fades in place over 0.15 seconds. A time before the start gives the starting
    // state.
    const Case cases[] = {
        {0, false, {0, 0}, {100, 50}, 20, 1},
        {-1, false, {0, 0}, {100, 50}, 20, 1},
        {0.155, false, {120 * 0.7071067812, 120 * (1 - 0.7071067812)}, {70, 45}, 10, 1}, // v = 0.5
        {0.31, false, {120, 120}, {40, 40}, 0, 1},
        {0.37, false, {120, 120}, {40, 40}, 0, 0.5},
        {0.43, false, {120, 120}, {40, 40}, 0, 0},
        {0.075, true, {0, 0}, {100, 50}, 20, 0.5}, // fades where it is
        {0.15, true, {0, 0}, {100, 50}, 20, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.elapsed << (c.reduceMotion ? " reduced" : ""));
        const auto sample = tileReturn(10).sample(10 + c.elapsed, c.reduceMotion);
        EXPECT_NEAR(sample.center.x(), c.center.x(), 1e-6);
        EXPECT_NEAR(sample.center.y(), c.center.y(), 1e-6);
        EXPECT_NEAR(sample.size.width(), c.size.width(), 1e-6);
        EXPECT_NEAR(sample.size.height(), c.size.height(), 1e-6);
        EXPECT_NEAR(sample.angle, c.angle, 1e-6);
        EXPECT_NEAR(sample.opacity, c.opacity, 1e-6);
    }
}

TEST(TileReturnTimeline, RevealsAtTheArrivalFinishesAFadeLaterAndRevealsWhenCutShort) {
    struct Case {
        bool reduceMotion;
        double cutAt; // 0: never
        std::vector<std::pair<double, std::string>> expected;
    };
    // A cut at 0.2 reveals at once and drops both scheduled calls. A cut at 0.5, after the finish,
    // reveals a second time, so the reveal callback must stand being called again.
    const Case cases[] = {
        {false, 0, {{0.31, "reveal"}, {0.43, "finish"}}},
        {true, 0, {{0.15, "reveal"}, {0.27, "finish"}}},
        {false, 0.2, {{0.2, "reveal"}}},
        {false, 0.5, {{0.31, "reveal"}, {0.43, "finish"}, {0.5, "reveal"}}},
    };
    for (const auto& c : cases) {
        ManualScheduler scheduler;
        const double start = scheduler.clock().mediaTime();
        std::vector<std::pair<double, std::string>> calls;
        auto note = [&](std::string what) {
            // The text is captured by copy because note()'s parameter is gone when the callback
            // runs; the clock, start and calls outlive the timeline and are captured by reference.
            return [&, what] { calls.emplace_back(scheduler.clock().mediaTime() - start, what); };
        };
        TileReturnTimeline timeline(scheduler, note("reveal"), note("finish"));
        timeline.show(tileReturn(start), c.reduceMotion);
        if (c.cutAt > 0) {
            scheduler.advance(c.cutAt);
            timeline.disappear();
        }
        // Runs well past 0.43, so a call that should have been dropped by the cut would show up in
        // the list.
        scheduler.advance(1);
        // Fatal, because the loop indexes both lists by the same number.
        ASSERT_EQ(calls.size(), c.expected.size());
        for (std::size_t i = 0; i < calls.size(); ++i) {
            EXPECT_NEAR(calls[i].first, c.expected[i].first, 1e-9);
            EXPECT_EQ(calls[i].second, c.expected[i].second);
        }
    }
}

} // namespace
} // namespace tavrin::preview
