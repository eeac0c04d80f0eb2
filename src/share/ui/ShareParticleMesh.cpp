/*
 * Builds the vertex list that draws one particle as an ellipse with a horizontal opacity gradient
 * and a soft edge. Angles around the rim are gathered and sorted first, then turned into two
 * matching rings, the rim itself and one pushed outward by the fringe. A last pass walks both
 * rings and emits nine vertices per rim segment: one fan triangle from the peak and two for the
 * band. Vertices are appended, so one vector can collect many particles.
 */
#include "ShareParticleMesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace tavrin::share {
namespace {

constexpr int kRimSteps = 16;
// The steps around the rim and the two on the peak's column.
constexpr int kRimPoints = kRimSteps + 2;

struct Point {
    double x;
    double y;
};

} // namespace

int shareParticleVertexCount() {
    // Each rim segment takes three triangles of three vertices, so 18 segments give 162; this must
    // match what the loop in appendShareParticleTriangles emits.
    return kRimPoints * 3 * 3;
}

void appendShareParticleTriangles(const DrawnShareParticle& particle, double fringe,
                                  std::vector<ShareParticleVertex>& vertices) {
    const QRectF& bounds = particle.bounds;
    // Keeps the radii above zero for an empty rectangle, as both are divided by below.
    const double rx = std::max(bounds.width() / 2, 1e-6);
    const double ry = std::max(bounds.height() / 2, 1e-6);
    const double cx = bounds.left() + rx;
    const double cy = bounds.top() + ry;
    const double peakX = bounds.left() + particle.peakLocation * bounds.width();
    const auto opacityAt = [&](double x) {
        if (x <= peakX) {
            const double run = peakX - bounds.left();
            const double t = run > 0 ? std::clamp((x - bounds.left()) / run, 0.0, 1.0) : 1.0;
            return particle.edgeOpacity + (particle.peakOpacity - particle.edgeOpacity) * t;
        }
        const double run = bounds.right() - peakX;
        const double t = run > 0 ? std::clamp((x - peakX) / run, 0.0, 1.0) : 1.0;
        return particle.peakOpacity + (particle.edgeOpacity - particle.peakOpacity) * t;
    };

    // The rim's angles, the peak's column among them, in order.
    std::array<double, kRimPoints> angles{};
    for (int i = 0; i < kRimSteps; ++i) {
        angles[static_cast<std::size_t>(i)] = 2 * std::numbers::pi * i / kRimSteps;
    }
    // A peak in the middle gives π/2, which is also step 4 of 16; the repeated angle only adds
    // triangles without area, and the vertex count stays fixed.
    const double column = std::acos(std::clamp((peakX - cx) / rx, -1.0, 1.0));
    angles[kRimSteps] = column;
    angles[kRimSteps + 1] = 2 * std::numbers::pi - column;
    std::sort(angles.begin(), angles.end());

    std::array<Point, kRimPoints> rim{};
    std::array<Point, kRimPoints> outer{};
    for (std::size_t i = 0; i < angles.size(); ++i) {
        const double c = std::cos(angles[i]);
        const double s = std::sin(angles[i]);
        rim[i] = {cx + rx * c, cy + ry * s};
        // Outward along the ellipse's normal.
        const double nx = c / rx;
        const double ny = s / ry;
        const double length = std::max(std::hypot(nx, ny), 1e-9);
        outer[i] = {rim[i].x + fringe * nx / length, rim[i].y + fringe * ny / length};
    }
    const auto vertex = [&vertices](Point p, double opacity) {
        vertices.push_back({static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(opacity)});
    };
    const Point peak{peakX, cy};
    for (std::size_t i = 0; i < rim.size(); ++i) {
        // The last segment closes the ring back to the first point.
        const std::size_t next = (i + 1) % rim.size();
        const double here = opacityAt(rim[i].x);
        const double there = opacityAt(rim[next].x);
        vertex(peak, particle.peakOpacity);
        vertex(rim[i], here);
        vertex(rim[next], there);
        vertex(rim[i], here);
        vertex(outer[i], 0);
        vertex(rim[next], there);
        vertex(rim[next], there);
        vertex(outer[i], 0);
        vertex(outer[next], 0);
    }
}

} // namespace tavrin::share
