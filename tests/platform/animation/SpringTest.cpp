/*
 * Compares the spring's position and velocity with a step-by-step integration of the same
 * equation, and checks that the settling time it reports holds from then on. Positions are
 * distances from a target at 0. Both tests run for every parameter set in the table at the end,
 * which covers damping below, at and above critical.
 */
#include "platform/animation/Spring.h"

#include <cmath>
#include <gtest/gtest.h>

namespace tavrin::animation {
namespace {

// The same motion by numerical integration (classic Runge-Kutta) of x'' = -w^2 x - 2 zeta w x'.
MotionSample integrate(const Spring& spring, double x, double v, double duration) {
    const double w = spring.naturalFrequency();
    const double zeta = spring.dampingFraction();
    // In the longest run, 1.3 s, a step is 65 microseconds, short enough for a fourth-order method
    // to serve as reference at the tolerances of 1e-9 and 1e-7 used below.
    const int steps = 20000;
    const double h = duration / steps;
    auto acceleration = [&](double position, double velocity) { return -w * w * position - 2 * zeta * w * velocity; };
    for (int step = 0; step < steps; ++step) {
        // All four slopes must come from the x and v the step began with, so both are updated
        // after k4 is known.
        const double k1x = v, k1v = acceleration(x, v);
        const double k2x = v + h / 2 * k1v, k2v = acceleration(x + h / 2 * k1x, v + h / 2 * k1v);
        const double k3x = v + h / 2 * k2v, k3v = acceleration(x + h / 2 * k2x, v + h / 2 * k2v);
        const double k4x = v + h * k3v, k4v = acceleration(x + h * k3x, v + h * k3v);
        x += h / 6 * (k1x + 2 * k2x + 2 * k3x + k4x);
        v += h / 6 * (k1v + 2 * k2v + 2 * k3v + k4v);
    }
    return {x, v};
}

struct SpringCase {
    double response;
    double dampingFraction;
    double expectedAt014; // value of a move from 0 to 1, 0.14 s in
};

class SpringCases : public testing::TestWithParam<SpringCase> {};

TEST_P(SpringCases, MatchesTheEquationOfMotionAtEveryMoment) {
    const SpringCase c = GetParam();
    const Spring spring(c.response, c.dampingFraction);
    // A move from 0 to 1 starts 1 below its target, at -1; adding 1 turns the distance back into a
    // value.
    EXPECT_NEAR(1 + spring.displacementAt(-1, 0, 0.14).position, c.expectedAt014, 1e-9);
    // From -1 a positive velocity heads for the target and a negative one away from it.
    for (double velocity : {0.0, 12.0, -30.0}) {
        for (double t : {0.05, 0.14, 0.4, 1.3}) {
            const MotionSample exact = spring.displacementAt(-1, velocity, t);
            const MotionSample reference = integrate(spring, -1, velocity, t);
            EXPECT_NEAR(exact.position, reference.position, 1e-9) << "v0 " << velocity << " t " << t;
            EXPECT_NEAR(exact.velocity, reference.velocity, 1e-7) << "v0 " << velocity << " t " << t;
        }
    }
}

TEST_P(SpringCases, SettlesForGoodWithinTheTolerance) {
    const SpringCase c = GetParam();
    const Spring spring(c.response, c.dampingFraction);
    for (double velocity : {0.0, 25.0}) {
        const double settle = spring.settlingTime(-1, velocity, 1e-3);
        EXPECT_GT(settle, 0);
        EXPECT_LT(settle, 10 * c.response);
        // A bouncy spring passes through 0 and swings out again, so being inside the tolerance
        // once proves nothing; the next 3 s are scanned in steps of 1 ms.
        for (double t = settle; t < settle + 3; t += 0.001) {
            ASSERT_LE(std::abs(spring.displacementAt(-1, velocity, t).position), 1e-3) << "t " << t;
        }
    }
    EXPECT_EQ(spring.settlingTime(0, 0, 1e-3), 0) << "a spring at rest on its target has nothing to do";
}

// Values from the table were integrated independently; the damping fractions are those the screens use
// (bouncy, nearly critical, critical, overdamped).
INSTANTIATE_TEST_SUITE_P(Springs, SpringCases,
                         testing::Values(SpringCase{0.33, 0.84, 0.823085287398827},
                                         SpringCase{0.55, 0.58, 0.6237582738526182},
                                         SpringCase{0.5, 1.0, 0.5249417268892176},
                                         SpringCase{0.4, 1.6, 0.47319211213537815}));

} // namespace
} // namespace tavrin::animation
