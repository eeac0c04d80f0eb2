/*
 * Computes where the cube passed between two phones rests in the right edge, how far a drag pulls
 * that edge, and what letting go means. edgeLayout turns a pose into a layout; the grip functions
 * work from such a layout and the finger's travel, and acceptedReleasePose turns the result back
 * into a pose. Nothing is stored, so callers keep the grabbed layout, leftmost travel and parking
 * time themselves.
 */
#include "PhoneCubeGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavrin::cube {

namespace {

// std::clamp would let NaN through; here it becomes the lower bound.
double clamped(double value, double low, double high) {
    return std::isnan(value) ? low : std::clamp(value, low, high);
}

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

QPointF rotated(QPointF vector, double degrees) {
    const double a = radians(degrees);
    return {vector.x() * std::cos(a) - vector.y() * std::sin(a), vector.x() * std::sin(a) + vector.y() * std::cos(a)};
}

} // namespace

double phoneCubeWidth(QSizeF size) { return std::min(size.width() * 0.54, 215.0); }

Pose defaultEdgePose(double height, double width) {
    return Pose{clamped(height, 0, 1), 0.5, clamped(width, 1, 1024), kPhoneCubeAspect, 0};
}

// The smoothstep ramp starts at 0, so a newly parked cube does not jump; at 0.225 s it is 0.5.
// Negative or NaN seconds count as 0.
EdgeWobble edgeWobble(double seconds) {
    const double s = seconds > 0 ? seconds : 0;
    const double e = std::min(s / 0.45, 1.0);
    const double ramp = e * e * (3 - 2 * e);
    return {QPointF(ramp * std::sin(1.3 * s) * 2.3, ramp * std::sin(1.9 * s) * 6), ramp * std::sin(1.5 * s) * 2.8};
}

CubeLayout edgeLayout(const Pose& pose, QSizeF size, PhoneCubeMode mode, bool reduceMotion,
                      std::optional<double> secondsParked) {
    const double w = size.width();
    const double h = size.height();
    const double width = std::min(std::min(w, h) * 0.7, pose.width);
    const double height = width / pose.aspect;
    const double inside = mode == PhoneCubeMode::Receiving ? pose.fraction : 1 - pose.fraction;
    // For a 200 point cube on a 400 point view, `inside` 1 puts the centre at 300, fully visible,
    // and 0 at 500, just past the edge.
    const QPointF center(w - width * (inside - 0.5), h * pose.y);
    CubeLayout layout{QRectF(center.x() - width / 2, center.y() - height / 2, width, height),
                      reduceMotion ? 0 : pose.angle};
    if (!reduceMotion && secondsParked) {
        const EdgeWobble wobble = edgeWobble(*secondsParked);
        layout.rect.translate(wobble.offset);
        layout.angle += wobble.angle;
    }
    return layout;
}

double hiddenExtent(const CubeLayout& grabbed, double viewWidth) {
    const double a = radians(grabbed.angle);
    const double halfExtent =
        (std::abs(std::cos(a)) * grabbed.rect.width() + std::abs(std::sin(a)) * grabbed.rect.height()) / 2;
    const double extent = halfExtent + grabbed.rect.center().x() - viewWidth;
    // The minimum of 1 also keeps incomingEdgePull from dividing by zero.
    return std::isnan(extent) ? 1 : std::max(extent, 1.0);
}

double incomingEdgePull(double dx, double extent, double offerPull) {
    // With an offer of 0.8 and an extent of 100, dx 0 gives 0.8, dx -50 gives 0.48 and dx -100
    // gives 0.16.
    const double progress = clamped((dx + extent) / extent, 0, 1);
    const double floor = std::min(offerPull, 0.16);
    return std::round((floor + progress * (offerPull - floor)) * 250) / 250;
}

GripRelease gripRelease(double dx, double leftmost) {
    // Tested first, so a cube still 55 or more points in is accepted even after moving back from
    // further left.
    if (dx <= -55) {
        return GripRelease::Accept;
    }
    if (dx >= 12) {
        return GripRelease::SendBack;
    }
    // Pulled in past -18 and then pushed back out by 24 or more.
    if (dx - leftmost >= 24 && dx >= -6 && leftmost < -18) {
        return GripRelease::SendBack;
    }
    return GripRelease::Settle;
}

// Inverts edgeLayout's receiving placement. The fraction may pass 1 for a cube pulled well in:
// width 200 centred at 200 on a 400 point view gives 1.5.
Pose acceptedReleasePose(QPointF translation, const CubeLayout& grabbed, QSizeF view) {
    const QPointF center = grabbed.rect.center() + translation;
    return Pose{std::min(std::max(center.y() / view.height(), 0.0), 1.0),
                clamped((view.width() - center.x()) / grabbed.rect.width() + 0.5, -8, 4),
                clamped(grabbed.rect.width(), 1, 1024), kPhoneCubeAspect, clamped(grabbed.angle, -15, 15)};
}

// Dragging right raises the pull and left lowers it: 0.5 parked and 42 points right give 0.6.
double senderEdgePull(double parkedPull, double dx) { return clamped(parkedPull + dx / 420, 0, 1); }

QRectF gripFrame(const CubeLayout& layout) {
    const QPointF center = layout.rect.center();
    const double a = radians(layout.angle);
    const double halfWidth =
        (std::abs(std::cos(a)) * layout.rect.width() + std::abs(std::sin(a)) * layout.rect.height()) / 2;
    const double halfHeight =
        (std::abs(std::sin(a)) * layout.rect.width() + std::abs(std::cos(a)) * layout.rect.height()) / 2;
    return QRectF(center.x() - halfWidth, center.y() - halfHeight, 2 * halfWidth, 2 * halfHeight)
        .adjusted(-8, -8, 8, 8);
}

QPointF receivingCueOrigin(QPointF center, QSizeF cube, double angle) {
    // The corner turns with the cube, while the 10 point gap stays horizontal.
    const QPointF corner = center + rotated(QPointF(-0.31 * cube.width(), 0.04 * cube.height()), angle);
    return corner - QPointF(10, 0);
}

WaitingLabel waitingLabel(QPointF cubeCenter, double cubeWidth, double viewWidth) {
    const double width = viewWidth - 24 >= 1 ? std::min(viewWidth - 24, 190.0) : 1;
    const double left = std::max(cubeCenter.x() - 0.38 * cubeWidth, 0.0);
    // The outer max comes last, so the 12 point left margin wins when the view is too narrow for
    // both.
    const double x = std::max(std::min(viewWidth - width / 2 - 12, left - width / 2), width / 2 + 12);
    // The artwork's outline reaches its left corner 7.2 % in from the picture's left side.
    const double cubeLeft = cubeCenter.x() - (0.5 - 0.072) * cubeWidth;
    // For a 200 point cube centred at 390 on a 390 point view, the label spans 124 to 314 and the
    // outline starts at 304.4, leaving 172.4 clear.
    const double clear = std::clamp(cubeLeft - kWaitingLabelGap - (x - width / 2), 0.0, width);
    return {width, QPointF(x, std::max(cubeCenter.y(), 65.0)), clear};
}

} // namespace tavrin::cube
