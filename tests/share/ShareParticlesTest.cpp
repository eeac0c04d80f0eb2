#include "share/ShareParticleMotion.h"
#include "share/ShareParticles.h"
#include "share/ui/ShareParticleMesh.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

namespace tavrin::share {
namespace {

constexpr double kTolerance = 1e-12;

ShareParticleMotion rampFromRest(double anchor) {
    return ShareParticleMotion::atRest(anchor).retargeted(true, anchor);
}

TEST(ShareParticleMotion, TheRampToTheActiveSpeedAndTheDistanceItCovers) {
    const ShareParticleMotion motion = rampFromRest(10);
    const struct {
        double after;
        double speed;
        double distance;
    } cases[] = {
        {-1, 0.042, 0},           // before the anchor: where it stood, at its first speed
        {0, 0.042, 0},
        {0.25, 0.231, 0.02821875},
        {0.5, 0.42, 0.1155},
        {1.5, 0.42, 0.5355},
    };
    for (const auto& c : cases) {
        const auto sample = motion.sample(10 + c.after);
        EXPECT_NEAR(sample.speed, c.speed, kTolerance) << c.after;
        EXPECT_NEAR(sample.distance, c.distance, kTolerance) << c.after;
    }
    EXPECT_EQ(motion.sample(std::nan("")), motion.sample(10));
}

TEST(ShareParticleMotion, TheDistanceRunsOnSmoothlyThroughTheEndOfTheRamp) {
    const ShareParticleMotion motion = rampFromRest(0);
    const double step = 1e-6;
    const double before = motion.sample(0.5 - step).distance;
    const double at = motion.sample(0.5).distance;
    const double after = motion.sample(0.5 + step).distance;
    EXPECT_NEAR((at - before) / step, 0.42, 1e-5);
    EXPECT_NEAR((after - at) / step, 0.42, 1e-5);
}

TEST(ShareParticleMotion, RetargetingKeepsARunningRampAndTurnsBackFromWhereItIs) {
    const ShareParticleMotion active = rampFromRest(0);
    EXPECT_EQ(active.retargeted(true, 0.3), active) << "the same target keeps the ramp running";

    // Back to rest a quarter second into the ramp: from the position and speed of that moment, down
    // over half a second.
    const ShareParticleMotion resting = active.retargeted(false, 0.25);
    EXPECT_EQ(resting.anchor, 0.25);
    EXPECT_NEAR(resting.distance, 0.02821875, kTolerance);
    EXPECT_NEAR(resting.initialSpeed, 0.231, kTolerance);
    EXPECT_EQ(resting.targetSpeed, ShareParticleMotion::kRestSpeed);
    EXPECT_NEAR(resting.sample(0.75).speed, 0.042, kTolerance);

    // A start before the anchor (a send that began before the last change) ramps from the anchor.
    const ShareParticleMotion late = ShareParticleMotion::atRest(5).retargeted(true, 4);
    EXPECT_EQ(late.anchor, 5);
    EXPECT_EQ(late.distance, 0);
}

TEST(ShareParticles, TheSeededTableKeepsItsRanges) {
    QRandomGenerator random(51);
    const auto table = ShareParticles::seed(random);
    ASSERT_EQ(table.size(), 44u);
    for (std::size_t i = 0; i < table.size(); ++i) {
        const ShareParticle& p = table[i];
        EXPECT_GE(p.phase, 0);
        EXPECT_LT(p.phase, 1);
        if (i % 3 == 0) {
            EXPECT_GE(p.y, 0.016);
            EXPECT_LE(p.y, 0.96);
        } else {
            EXPECT_GE(p.y, 0.54 - 0.35);
            EXPECT_LE(p.y, 0.54 + 0.35);
        }
        EXPECT_GE(p.speedFactor, 0.58);
        EXPECT_LE(p.speedFactor, 1.42);
        EXPECT_GE(p.radius, 0.55);
        EXPECT_LE(p.radius, 1.25);
        EXPECT_GE(p.intensity, 0.02);
        EXPECT_LE(p.intensity, 0.14);
        EXPECT_GE(p.waveHeight, 4);
        EXPECT_LE(p.waveHeight, 11);
    }
    EXPECT_EQ(&ShareParticles::table(), &ShareParticles::table()) << "one table for the process";
}

TEST(ShareParticles, AParticleDriftsLeftWrapsAndStretchesWithTheSpeed) {
    ShareParticle particle;
    particle.phase = 0.5;
    particle.y = 0.5;
    particle.speedFactor = 1;
    particle.radius = 1;
    particle.intensity = 0.1;
    particle.wavePhase = 0;
    particle.waveHeight = 0;
    const std::vector<ShareParticle> table(44, particle);
    const QSizeF size(376, 200); // a wrap period of 400 points
    const ShareParticleLook dark{true, false};

    const auto atRest = ShareParticles::layout(table, 0, ShareParticleMotion::kRestSpeed, size, dark);
    ASSERT_EQ(atRest.size(), 44u);
    // x = 400 × 0.5 − 12 = 188, the middle: the centre boost is whole.
    EXPECT_EQ(atRest[0].bounds, QRectF(187, 99, 2, 2)) << "a circle at rest";
    EXPECT_NEAR(atRest[0].peakOpacity, 0.32 + 0.1 + 0.06, kTolerance);
    EXPECT_NEAR(atRest[0].edgeOpacity, atRest[0].peakOpacity, kTolerance);
    EXPECT_NEAR(atRest[0].peakLocation, 0.5, kTolerance);

    // A quarter period further on it stands 100 points to the left; a streak 4.1 radii long, its
    // peak on x and its tail to the right.
    const double quarter = 0.25 * 400 / 376;
    const auto moving = ShareParticles::layout(table, quarter, ShareParticleMotion::kActiveSpeed, size, dark);
    EXPECT_NEAR(moving[0].bounds.left(), 87, 1e-9);
    EXPECT_NEAR(moving[0].bounds.width(), 4.1, 1e-9);
    EXPECT_NEAR(moving[0].peakLocation, 1 / 4.1, kTolerance);
    EXPECT_NEAR(moving[0].edgeOpacity, 0.26 * moving[0].peakOpacity, kTolerance);

    // Just before half a period on it is about to leave 12 points beyond the left edge; just after, it
    // has come back in 12 points beyond the right edge.
    const auto leaving = ShareParticles::layout(table, 0.49 * 400 / 376, 0.042, size, dark);
    EXPECT_NEAR(leaving[0].bounds.left() + 1, -8, 1e-9);
    const auto wrapped = ShareParticles::layout(table, 0.51 * 400 / 376, 0.042, size, dark);
    EXPECT_NEAR(wrapped[0].bounds.left() + 1, 384, 1e-9);
}

TEST(ShareParticles, TheLookDecidesHowManyAndHowBright) {
    const auto& table = ShareParticles::table();
    const struct {
        ShareParticleLook look;
        std::size_t count;
        double base;
    } cases[] = {
        {{false, false}, 34, 0.2},
        {{true, false}, 44, 0.32},
        {{false, true}, 34, 0.44},
        {{true, true}, 44, 0.44},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShareParticles::layout(table, 0.3, 0.1, QSizeF(420, 410), c.look).size(), c.count);
        EXPECT_EQ(ShareParticles::baseOpacity(c.look), c.base);
    }
}

TEST(ShareParticles, AFieldOfNoWidthDrawsWithoutDividingByZero) {
    for (const auto& particle : ShareParticles::layout(ShareParticles::table(), 1.7, 0.3, QSizeF(0, 0), {true, false})) {
        EXPECT_TRUE(std::isfinite(particle.bounds.x()) && std::isfinite(particle.bounds.y()));
        EXPECT_TRUE(std::isfinite(particle.peakOpacity) && std::isfinite(particle.edgeOpacity));
    }
}

} // namespace
} // namespace tavrin::share

namespace tavrin::share {
namespace {

// The fan reproduces the particle's gradient: opacities interpolated inside a triangle are the
// gradient's there only when the triangle does not span the peak's column.
TEST(ShareParticleMesh, TheFansTrianglesStandOnOneSideOfThePeakAndTheFringeFadesOut) {
    const DrawnShareParticle streak{QRectF(10, 20, 4.1, 2), 0.1, 0.4, 1 / 4.1};
    std::vector<ShareParticleVertex> vertices;
    appendShareParticleTriangles(streak, 0.5, vertices);
    ASSERT_EQ(static_cast<int>(vertices.size()), shareParticleVertexCount());
    const float peakX = 11;
    for (std::size_t i = 0; i < vertices.size(); i += 3) {
        // Each rim step is one triangle of the fan and two of the fringe.
        if (i % 9 == 0) {
            const auto [low, high] = std::minmax({vertices[i].x, vertices[i + 1].x, vertices[i + 2].x});
            EXPECT_TRUE(high <= peakX + 1e-5F || low >= peakX - 1e-5F) << "triangle " << i / 3 << " spans the peak";
        }
        for (std::size_t k = i; k < i + 3; ++k) {
            const ShareParticleVertex& v = vertices[k];
            const double ex = (v.x - 12.05) / 2.05;
            const double ey = (v.y - 21.0) / 1.0;
            const double reach = ex * ex + ey * ey;
            if (v.opacity == 0) {
                EXPECT_GT(reach, 1.0) << "a fringe vertex lies outside the rim";
            } else {
                EXPECT_LE(reach, 1.0 + 1e-4);
                // On the gradient: 0.1 at both ends, 0.4 on the peak's column.
                const double expected = v.x <= peakX ? 0.1 + 0.3 * (v.x - 10) / 1.0 : 0.4 - 0.3 * (v.x - peakX) / 3.1;
                EXPECT_NEAR(v.opacity, expected, 1e-5);
            }
        }
    }
}

} // namespace
} // namespace tavrin::share
