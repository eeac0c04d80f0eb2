/*
 * Checks timing curves against known values, then the Animation type that turns a curve or a
 * spring into position and velocity between two values. A curve maps the fraction of time passed
 * to the fraction of the way covered; Animation scales that to start, target and duration. For a
 * spring it works from the distance to the target and the starting velocity.
 */
#include "platform/animation/Animation.h"
#include "platform/animation/TimingCurve.h"

#include <gtest/gtest.h>

namespace tavrin::animation {
namespace {

// One curve with its expected progress at 10, 25, 50 and 90 percent of the time.
struct CurveCase {
    const char* name;
    TimingCurve curve;
    double at10, at25, at50, at90;
};

// Expected values found by bisection on the Bézier, independently of the code under test.
const CurveCase kCurves[] = {
    {"ease-in", TimingCurve::easeIn(), 0.017026609652, 0.093464650719, 0.315356812573, 0.839427845762},
    {"ease-out", TimingCurve::easeOut(), 0.160572154238, 0.378138130825, 0.684643187427, 0.982973390348},
    {"ease-in-out", TimingCurve::easeInOut(), 0.019722453548, 0.129161931047, 0.5, 0.980277546452},
    {"linear", TimingCurve::linear(), 0.1, 0.25, 0.5, 0.9},
    // Constant deceleration from slope 2: y = 2x - x^2.
    {"timing curve (1/3, 2/3) (2/3, 1)", TimingCurve(1.0 / 3, 2.0 / 3, 2.0 / 3, 1), 0.19, 0.4375, 0.75, 0.99},
};

TEST(TimingCurve, ProgressAtFractionsOfTheDuration) {
    for (const CurveCase& c : kCurves) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.curve.progress(0), 0);
        EXPECT_NEAR(c.curve.progress(0.1), c.at10, 1e-10);
        EXPECT_NEAR(c.curve.progress(0.25), c.at25, 1e-10);
        EXPECT_NEAR(c.curve.progress(0.5), c.at50, 1e-10);
        EXPECT_NEAR(c.curve.progress(0.9), c.at90, 1e-10);
        EXPECT_EQ(c.curve.progress(1), 1);
        EXPECT_EQ(c.curve.progress(1.7), 1) << "past the end the change is done";
        EXPECT_EQ(c.curve.progress(-0.2), 0);
    }
}

TEST(TimingCurve, SlopeIsTheDerivativeOfProgressIncludingAtTheEnds) {
    for (const CurveCase& c : kCurves) {
        SCOPED_TRACE(c.name);
        for (double x : {0.0, 0.3, 0.5, 0.8, 1.0}) {
            const double h = 1e-6;
            const double low = std::max(x - h, 0.0);
            const double high = std::min(x + h, 1.0);
            // At 0 and 1 the clamping leaves a one-sided difference over 1e-6; elsewhere it spans
            // 2e-6. Progress errors of 1e-10 then add at most 2e-4, inside the tolerance of 1e-3.
            const double numeric = (c.curve.progress(high) - c.curve.progress(low)) / (high - low);
            EXPECT_NEAR(c.curve.slope(x), numeric, 1e-3) << "at " << x;
        }
    }
    // The first control point sets the starting slope: (2/3) / (1/3) = 2.
    EXPECT_NEAR(TimingCurve(1.0 / 3, 2.0 / 3, 2.0 / 3, 1).slope(0), 2, 1e-9);
}

TEST(Animation, CurvesAndRampsMoveOverTheirDurationFromRest) {
    const Animation ramp = Animation::linear(0.4);
    // 0.1 of 0.4 s is a quarter of the way from 10 to 20, hence 12.5, at 10 / 0.4 = 25 per second.
    EXPECT_DOUBLE_EQ(ramp.sample(10, 20, 99, 0.1).position, 12.5) << "a curve ignores the velocity it is given";
    EXPECT_DOUBLE_EQ(ramp.sample(10, 20, 0, 0.1).velocity, 25);
    EXPECT_EQ(ramp.sample(10, 20, 0, 0.4).position, 20);
    EXPECT_EQ(ramp.sample(10, 20, 0, 0.4).velocity, 0);
    EXPECT_EQ(ramp.duration(10, 20, 0, 1e-3), 0.4);

    const Animation easeOut = Animation::easeOut(0.2);
    EXPECT_NEAR(easeOut.sample(0, 2, 0, 0.1).position, 2 * 0.684643187427, 1e-9);
    EXPECT_EQ(Animation::easeInOut(0).sample(0, 2, 0, 0).position, 2) << "no duration: at once";
}

TEST(Animation, SpringCarriesItsStartingVelocity) {
    const Animation spring = Animation::spring(0.33, 0.84);
    const Spring same(0.33, 0.84);
    // Spring measures from a target at 0, so a move from 5 to 1 starts at 5 - 1 = 4, and the
    // target is added back afterwards.
    EXPECT_EQ(spring.sample(5, 1, -7, 0.14).position, 1 + same.displacementAt(4, -7, 0.14).position);
    EXPECT_EQ(spring.sample(5, 1, -7, 0).velocity, -7);
    EXPECT_EQ(spring.duration(5, 1, -7, 1e-3), same.settlingTime(4, -7, 1e-3));
}

} // namespace
} // namespace tavrin::animation
