#include "CueRoute.h"

#include <algorithm>
#include <cmath>

namespace tavrin::cube {

namespace {

// Room the label leaves at the route's ends.
constexpr double kLabelInset = 29;
// How far behind the arrow tip the label's centre trails, beyond half the label room.
constexpr double kLabelTrail = 20;
// The gap between the route and the line closest to it.
constexpr double kLabelGap = 16;
// The path is drawn as a polyline with segments no longer than this many points.
constexpr double kSegment = 1.5;

struct ShapeValues {
    double startAngle;
    double turn;
    bool arcEndsAtLength; // else the arc "ends" at 0 and the route is all arc
};

ShapeValues valuesOf(CueShape shape) {
    switch (shape) {
    case CueShape::DropsThenTurns:
        return {1.1, -1.1, true};
    case CueShape::CurvesDown:
        return {0, 1.02, false};
    case CueShape::Rising:
        break;
    }
    return {-0.71, 0.71, true};
}

} // namespace

CueRoute CueRoute::make(CueShape shape, bool rightward, double length) {
    const ShapeValues values = valuesOf(shape);
    CueRoute route;
    route.direction = rightward ? 1 : -1;
    route.length = length;
    route.startAngle = values.startAngle;
    route.endAngle = values.startAngle + values.turn;
    route.turnRate = values.turn / length;
    route.radius = length / (std::sin(route.endAngle) - std::sin(route.startAngle));
    route.center = {-std::sin(route.startAngle) * route.direction * route.radius,
                    std::cos(route.startAngle) * route.radius};
    route.arcEnd = values.arcEndsAtLength ? length : 0;
    route.arcOnly = !values.arcEndsAtLength;
    return route;
}

double CueRoute::pathScale() const { return std::abs(turnRate * radius); }

QPointF CueRoute::point(double t) const {
    const double theta = startAngle + (arcOnly ? t : std::min(t, arcEnd)) * turnRate;
    const double straight = arcOnly ? 0 : std::max(t - arcEnd, 0.0) * pathScale();
    return {center.x() + direction * (radius * std::sin(theta) + straight * std::cos(theta)),
            center.y() - radius * std::cos(theta) + straight * std::sin(theta)};
}

double CueRoute::heading(double t) const {
    return direction * (startAngle + turnRate * (arcOnly || t < arcEnd ? t : arcEnd));
}

double CueRoute::distance(double x) const {
    if (x <= length) {
        return (std::asin(std::clamp(std::sin(startAngle) + x / radius, -1.0, 1.0)) - startAngle) / turnRate;
    }
    return length + (x - length) / (pathScale() * std::cos(endAngle));
}

QPainterPath CueRoute::path(double from, double through) const {
    QPainterPath path(point(from));
    if (through <= from) {
        return path;
    }
    // The path's length is linear in t, so the part from `from` to `through` is the route between them.
    const double arcStop = arcOnly ? through : std::min(through, arcEnd);
    if (arcStop > from) {
        const int steps = std::max(1, int(std::ceil((arcStop - from) * pathScale() / kSegment)));
        for (int step = 1; step <= steps; ++step) {
            path.lineTo(point(from + (arcStop - from) * step / steps));
        }
    }
    if (through > std::max(arcStop, from)) {
        path.lineTo(point(through));
    }
    return path;
}

CueDrawing cueDrawing(CueShape shape, bool rightward, double length, double travel, bool slidesUnderCube,
                      const std::vector<const CueLabel*>& labels, const CueMetrics& metrics) {
    CueDrawing drawing;
    const double head = length * travel;
    const double tailMin = slidesUnderCube ? -0.5 * length : 0.0;
    const double tail = std::max(tailMin, head - length);
    if (!(head > tail + 0.5) || length <= 0) {
        return drawing;
    }
    const CueRoute route = CueRoute::make(shape, rightward, length);
    drawing.stroke = route.path(tail, head);

    // The arrow head at the tip, pointing along the route.
    const QPointF tip = route.point(head);
    const double theta = route.heading(head);
    const double size = std::min((head - tail) * 0.6, 10.5);
    const QPointF base = tip - size * route.direction * QPointF(std::cos(theta), std::sin(theta));
    const double half = 0.49 * size;
    drawing.stroke.moveTo(base + half * QPointF(-std::sin(theta), std::cos(theta)));
    drawing.stroke.lineTo(tip);
    drawing.stroke.lineTo(base + half * QPointF(std::sin(theta), -std::cos(theta)));

    double widest = 0;
    for (const CueLabel* label : labels) {
        widest = std::max(widest, label->width);
    }
    const double room = length - kLabelInset;
    const double scale = widest > 0 ? std::min(room / widest, 1.0) : 1.0;
    drawing.strokeWidth = 1.1 * metrics.stemWidth * scale;

    // The labels ride on curves parallel to the route, centred a little behind the tip.
    const double labelCenter = head - kLabelTrail - 0.5 * room;
    const double arcCenter = std::min(labelCenter, route.arcEnd);
    const double excess = (labelCenter - arcCenter) * route.pathScale();
    const int count = int(labels.size());
    for (int line = 0; line < count; ++line) {
        const CueLabel& label = *labels[std::size_t(line)];
        const double width = label.width;
        if (!(width > 0)) {
            continue;
        }
        const double offset = (count - line - 1) * metrics.lineHeight + kLabelGap;
        const double along = std::abs(route.turnRate * (route.radius + offset)); // path per unit of t
        if (along == 0) {
            continue;
        }
        // Every line at the size that fits the longest, so that no line stands larger than another.
        const double verticalScale = std::min(room / widest, 1.0) * 1.07;
        const double horizontalScale = std::min(std::min(room * along, room) / widest, verticalScale);
        const double arcStart = excess + arcCenter * along;
        for (const CueGlyph& glyph : label.glyphs) {
            // Mirrored on leftward routes, so the text reads left to right on both sides.
            const double u = horizontalScale * route.direction * (glyph.center - width / 2);
            double t = 0;
            if (route.arcOnly) {
                t = labelCenter + u / along;
            } else {
                const double q = arcStart + u;
                t = q > route.arcEnd * along ? route.arcEnd + (q - route.arcEnd * along) / route.pathScale() : q / along;
            }
            if (t < tailMin) {
                continue;
            }
            const double glyphHeading = route.heading(t);
            PlacedGlyph placed;
            placed.outline = &glyph.outline;
            placed.position =
                route.point(t) + offset * QPointF(std::sin(glyphHeading), -std::cos(glyphHeading));
            placed.rotation = glyphHeading;
            placed.horizontalScale = horizontalScale;
            placed.verticalScale = verticalScale;
            drawing.glyphs.push_back(placed);
        }
    }
    return drawing;
}

} // namespace tavrin::cube
