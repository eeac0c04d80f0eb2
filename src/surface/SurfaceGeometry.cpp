/*
 * Converts finger positions into pulls from 0 to 1 for the side edges and the bottom target. The
 * side functions build on one ramp fraction, so the pull and both drop-zone answers share one
 * scale.
 */
#include "surface/SurfaceGeometry.h"

#include <algorithm>
#include <cmath>

namespace tavrin::surface {

double SideZone::edgeDistance(double globalX) const {
    return rightEdge ? frame.right() - globalX : globalX - frame.left();
}

// The floor of 1 keeps the division in rampFraction valid on narrow surfaces. A width of 300 and
// an inset of 20 give 174 - 20 = 154.
double SideZone::ramp() const { return std::max(std::min(0.58 * width, 218.0) - inset, 1.0); }

double SideZone::rampFraction(double globalX) const { return (edgeDistance(globalX) - inset) / ramp(); }

double SideZone::pull(double globalX) const {
    const double g = rampFraction(globalX);
    return g >= 0 ? 1.0 - std::min(g, 1.0) : 1.0;
}

double SideZone::dropBoundaryX() const {
    const double distance = inset + (1 - kDropZonePull) * ramp();
    return rightEdge ? frame.right() - distance : frame.left() + distance;
}

bool SideZone::isOutsideFileDropZone(double globalX) const {
    const double g = rampFraction(globalX);
    return g >= 0 && 1.0 - std::min(g, 1.0) < kDropZonePull;
}

double TavrinBottomTarget::pull(QPointF point, QPointF start) const {
    const double halfWidth = bounds.width() / 2 - 52;
    // Narrow bounds still allow a sideways stray of 1.
    const double tolerance = halfWidth < 1 ? 1.0 : std::min(halfWidth, 220.0);
    if (point.y() - start.y() < 28) {
        return 0;
    }
    if (std::abs(point.x() - bounds.center().x()) > tolerance) {
        return 0;
    }
    const double bottom = bounds.bottom();
    if (point.y() > bottom) {
        return 0;
    }
    // With a footer of 80, a point 82 above the bottom gives 50 / 100 = 0.5.
    const double pull = std::clamp((point.y() - bottom + footerInset + 52) / (footerInset + 20), 0.0, 1.0);
    // std::clamp passes NaN through, so 0 / 0 has to be caught here.
    return std::isnan(pull) ? 0.0 : pull;
}

} // namespace tavrin::surface
