/*
 * Seeds a field of particles with random traits and works out how each is drawn at a given
 * distance and speed. layout() depends on its arguments alone, so the field moves only as the
 * caller passes new values. Its speed scale is taken from ShareParticleMotion, which ties the
 * shape of the streaks to the rest and active speeds there.
 */
#include "ShareParticles.h"

#include "ShareParticleMotion.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace tavrin::share {
namespace {

constexpr double kWrapMargin = 12;

// Uniform in [low, high], both ends included.
double closedUniform(QRandomGenerator& random, double low, double high) {
    // generate() covers the whole 32-bit range, so dividing by its maximum can give exactly 0 and
    // exactly 1.
    const double unit = static_cast<double>(random.generate()) / std::numeric_limits<quint32>::max();
    return low + (high - low) * unit;
}

// Uniform in [low, high).
double halfOpenUniform(QRandomGenerator& random, double low, double high) {
    return low + (high - low) * random.generateDouble();
}

} // namespace

std::vector<ShareParticle> ShareParticles::seed(QRandomGenerator& random) {
    std::vector<ShareParticle> particles;
    particles.reserve(kCount);
    for (int i = 0; i < kCount; ++i) {
        ShareParticle particle;
        particle.phase = halfOpenUniform(random, 0, 1);
        if (i % 3 == 0) {
            particle.y = closedUniform(random, 0.016, 0.96);
        } else {
            const double spread = closedUniform(random, -0.22, 0.22);
            // The two offsets add up to at most 0.35 either way, so y lies between 0.19 and 0.89
            // and falls more often near 0.54.
            particle.y = 0.54 + spread + closedUniform(random, -0.13, 0.13);
        }
        particle.speedFactor = closedUniform(random, 0.58, 1.42);
        particle.radius = closedUniform(random, 0.55, 1.25);
        particle.intensity = closedUniform(random, 0.02, 0.14);
        particle.wavePhase = halfOpenUniform(random, 0, 2 * std::numbers::pi);
        particle.waveHeight = closedUniform(random, 4, 11);
        particles.push_back(particle);
    }
    return particles;
}

const std::vector<ShareParticle>& ShareParticles::table() {
    // Kept for the process, because seeding anew between frames would make the particles jump.
    static const std::vector<ShareParticle> particles = seed(*QRandomGenerator::system());
    return particles;
}

double ShareParticles::baseOpacity(ShareParticleLook look) {
    if (look.increasedContrast) {
        return 0.44;
    }
    return look.dark ? 0.32 : 0.2;
}

int ShareParticles::drawnCount(ShareParticleLook look) {
    return look.dark ? kCount : kLightCount;
}

std::vector<DrawnShareParticle> ShareParticles::layout(const std::vector<ShareParticle>& table, double distance,
                                                       double speed, QSizeF size, ShareParticleLook look) {
    const double width = size.width();
    const double height = size.height();
    const double period = width + 2 * kWrapMargin;
    const double safeWidth = std::max(width, 1.0);
    // This is 0 at rest and 1 at the active speed. The opacity at the ends thereby falls from 1 to
    // 0.26 of the peak, and the length grows from 2 to 4.1 radii.
    const double normalisedSpeed = (speed - ShareParticleMotion::kRestSpeed) /
                                   (ShareParticleMotion::kActiveSpeed - ShareParticleMotion::kRestSpeed);
    const double tail = 1 - 0.74 * normalisedSpeed;
    const double stretch = 2 + 2.1 * normalisedSpeed;
    const double base = baseOpacity(look);
    const int count = std::min<int>(drawnCount(look), static_cast<int>(table.size()));

    std::vector<DrawnShareParticle> drawn;
    drawn.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const ShareParticle& particle = table[static_cast<std::size_t>(i)];
        // The distance is in view widths, so width / period converts it to wrap periods: in a view
        // 376 points wide the period is 400, and one view width is 0.94 of it.
        const double u = particle.phase - distance * particle.speedFactor * width / period;
        // floor() also wraps negative values: a u of -0.3 becomes 0.7, which brings the particle
        // back in on the right.
        const double f = u - std::floor(u);
        const double x = period * f - kWrapMargin;
        const double y =
            height * particle.y + particle.waveHeight * std::sin(2 * std::numbers::pi * x / safeWidth + particle.wavePhase);
        const double centreBoost = std::max(1 - std::abs(x - width / 2) / (safeWidth / 2), 0.0);
        const double opacity = base + particle.intensity + 0.06 * centreBoost;
        const double r = particle.radius;
        // The left end stays one radius before x while the streak grows to the right, behind the
        // leftward motion. A peak at 1 / stretch of the length is one radius in, which keeps it at
        // x.
        drawn.push_back({QRectF(x - r, y - r, stretch * r, 2 * r), tail * opacity, opacity, 1 / stretch});
    }
    return drawn;
}

} // namespace tavrin::share
