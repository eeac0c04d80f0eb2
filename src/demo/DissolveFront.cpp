/*
 * Gives a chip position the progress at which a sweeping front reaches it. The threshold is the
 * position's share of the cube's width, shifted by two sines and two layers of hashed noise, then
 * stretched near the start and clamped. Nothing is stored between calls, so equal inputs give
 * equal thresholds.
 */
#include "demo/DissolveFront.h"

#include "demo/DemoGeometry.h"
#include "surface/Easing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tavrin::demo {

using surface::clamp01;
using surface::smoothstepDouble;

namespace {

// Below this share of the extent the front's start is stretched, so that the first chips do not all
// leave at once.
constexpr double kCompressedEnd = 0.1;
constexpr double kLowest = 0.002;
constexpr double kHighest = 0.998;
constexpr int kBisectionSteps = 10;

} // namespace

double DissolveFront::latticeValue(long long i, long long j, bool upper) {
    std::uint32_t h = static_cast<std::uint32_t>(i) * 0x9E3779B9U ^ static_cast<std::uint32_t>(j) * 0x85EBCA6BU;
    h ^= h >> 16;
    h *= 0x7FEB352DU;
    h ^= h >> 15;
    h *= 0x846CA68BU;
    const std::uint32_t v = upper ? h >> 16 : (h ^ (h >> 16)) & 0xFFFFU;
    return v * 2.0 / 65535.0 - 1.0;
}

double DissolveFront::noise(double x, double y, bool upper) {
    // Casting a non-finite floor to an integer is undefined, so such input yields a neutral 0.
    if (!std::isfinite(x) || !std::isfinite(y)) {
        return 0;
    }
    // Floor rather than truncation: -0.3 lies in cell -1 at fraction 0.7, which keeps the noise
    // continuous across zero.
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const auto i = static_cast<long long>(fx);
    const auto j = static_cast<long long>(fy);
    const double wx = smoothstepDouble(x - fx);
    const double wy = smoothstepDouble(y - fy);
    const double top = latticeValue(i, j, upper) + (latticeValue(i + 1, j, upper) - latticeValue(i, j, upper)) * wx;
    const double bottom =
        latticeValue(i, j + 1, upper) + (latticeValue(i + 1, j + 1, upper) - latticeValue(i, j + 1, upper)) * wx;
    return top + (bottom - top) * wy;
}

double DissolveFront::threshold(QPointF position) const {
    const double x = position.x();
    const double y = position.y();
    const double cw = cardSize.width();
    const double ch = cardSize.height();
    const double f = smoothstepDouble(clamp01((x - kCubeLeft) / 0.18));
    // The noise is sampled in points on axes turned by about 31 degrees, so its cells do not line
    // up with the card's edges.
    const double g = 0.86 * x * cw - 0.51 * y * ch;
    const double q = 0.51 * x * cw + 0.86 * y * ch;
    const double o = noise(0.22 * g + 16.3, 0.22 * q - 5.8, false);
    const double u = noise(0.58 * g - 9.7, 0.58 * q + 18.5, true);
    const double wobble = 0.22 * std::sin(9 * x + 0.19 * 54 * y) + 0.1 * std::sin(0.53 * 54 * y - 7 * x) + 0.31 * o +
                          0.14 * u;
    const double amplitude = 0.012 + (0.22 * x + 0.055 - 0.012) * f;
    const double a = (x + amplitude * wobble - kCubeLeft) / kCubeExtent;
    if (a >= kCompressedEnd) {
        return std::min(a, kHighest);
    }
    // The first 30 pixels of the extent are squeezed into the start: solve s − c·(1 − smoothstep(s/0.1)) = a.
    const double pixels = cw * displayScale * kCubeExtent;
    // With an extent of 600 pixels c is 0.05, and a from -0.05 to 0.1 is spread over s from 0 to
    // 0.1. The left side grows steadily with s and equals 0.1 at s = 0.1, so halving finds the one
    // root and the result joins the branch above without a jump.
    const double c = pixels > 0 ? 30 / pixels : 0;
    double low = 0;
    double high = kCompressedEnd;
    for (int step = 0; step < kBisectionSteps; ++step) {
        const double middle = (low + high) / 2;
        const double value = middle - c * (1 - smoothstepDouble(clamp01(middle / kCompressedEnd)));
        if (value < a) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return std::max((low + high) / 2, kLowest);
}

} // namespace tavrin::demo
