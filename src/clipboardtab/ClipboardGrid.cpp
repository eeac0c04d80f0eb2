/*
 * Builds one painter path of straight, bent and island-dodging lines, holding either the major or
 * the minor ones. The same routine runs twice, first for the vertical lines and then for the
 * horizontal ones. It thinks in positions across and along the lines, which LineDrawer turns into
 * x and y. Everything is worked out with the rect's top left corner as the origin, and the
 * finished path is moved into place last.
 */
#include "ClipboardGrid.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace tavrin::clipboardtab {
namespace {

// The size aimed at for a major cell. The count is rounded so that cells fill the rect exactly:
// 393 / 48 = 8.19 gives 8 columns of 49.125 points.
constexpr double kCell = 48;
constexpr int kArcSteps = 12;

// `count` is the number of minor intervals, five to a major cell, and `length` is the extent in
// points they share.
struct Axis {
    int count;
    double length;
};

// The camera island in screen coordinates and how far lines keep away from it.
struct Island {
    QRectF rect;
    double clearance;
};

// Pulls a point toward the island's capsule: at most 6 points, nothing at the clearance or on its
// centre line, and above the island's top only in part.
QPointF bent(QPointF point, const Island& island) {
    const double h = island.rect.height();
    const double midY = island.rect.center().y();
    const double cx = std::clamp(point.x(), island.rect.left() + h / 2, island.rect.right() - h / 2);
    const QPointF nearest(cx, midY);
    const double d = std::hypot(point.x() - nearest.x(), point.y() - nearest.y());
    // Leaving at d = 0 also keeps the division by d below valid.
    if (!(d > 0 && d < island.clearance + h / 2)) {
        return point;
    }
    // q is 0 at the capsule's edge and inside it, and 1 at the clearance. The polynomial in q is
    // flat at both ends, so a line enters and leaves the bend without a kink.
    const double q = std::max((d - h / 2) / island.clearance, 0.0);
    const double w = std::min(d / (h / 2), 1.0);
    // f is the shift divided by d, so multiplying it by the offset from `nearest` gives the shift
    // itself. With a height of 37 and a clearance of 24, d = 30.5 gives q = 0.5, w = 1 and a shift
    // of 3 points.
    const double f = 6 * (3 - 2 * w) * w * w * (1 - q * q * q * (q * (6 * q - 15) + 10)) / d;
    // v falls to 0 at y = 0, so a point on the top edge may slide sideways but stays on that edge.
    const double v = std::clamp(point.y() / island.rect.top(), 0.0, 1.0);
    return {point.x() - (point.x() - nearest.x()) * f, point.y() - v * v * (3 - 2 * v) * (point.y() - midY) * f};
}

class LineDrawer {
public:
    LineDrawer(QPainterPath& path, bool horizontal) : path_(path), horizontal_(horizontal) {}

    // A point given as (position across, position along).
    QPointF screen(double across, double along) const {
        return horizontal_ ? QPointF(along, across) : QPointF(across, along);
    }
    void moveTo(QPointF point) { path_.moveTo(point); }
    void lineTo(QPointF point) { path_.lineTo(point); }
    // An arc around `centre` (across, along) from one angle to another, as short segments.
    void arc(QPointF centre, double radius, double from, double to, bool startsSubpath) {
        for (int step = 0; step <= kArcSteps; ++step) {
            const double angle = from + (to - from) * step / kArcSteps;
            const QPointF point = screen(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
            if (step == 0 && startsSubpath) {
                moveTo(point);
            } else {
                lineTo(point);
            }
        }
    }

private:
    QPainterPath& path_;
    bool horizontal_;
};

void lines(QPainterPath& path, Axis across, Axis along, double scale, double k, const std::optional<Island>& island,
           bool major, bool horizontal) {
    LineDrawer draw(path, horizontal);
    const int n = across.count;
    const double m = along.length;
    // The island's enlarged extent across and along this direction.
    std::optional<std::pair<double, double>> islandAcross;
    std::optional<std::pair<double, double>> islandAlong;
    if (island) {
        const QRectF grown = island->rect.adjusted(-island->clearance, -island->clearance, island->clearance,
                                                   island->clearance);
        islandAcross = horizontal ? std::pair(grown.top(), grown.bottom()) : std::pair(grown.left(), grown.right());
        islandAlong = horizontal ? std::pair(grown.left(), grown.right()) : std::pair(grown.top(), grown.bottom());
    }
    for (int i = 1; i < n; ++i) {
        if ((i % 5 == 0) != major) {
            continue;
        }
        double x = across.length / n * i;
        // At scale 3, x = 9.825 is pixel 29.475, which becomes 29.5 / 3 = 9.833.
        if (i % 5 != 0) {
            x = (std::floor(scale * x) + 0.5) / scale;
        }
        const int e = std::min(i, n - i);
        const bool curved = e <= 7;
        double straightStart = 0;
        double straightEnd = m;
        double u = 0;
        double r = 0;
        double theta = 0;
        if (curved) {
            const double radius = 60 * k;
            const double c = 59 * k;
            const double sag = radius - std::sqrt(radius * radius - c * c);
            // The bend weakens inward: at k = 1 the outermost line's end moves 49.1 points and the
            // seventh line's only 7.
            const double o = sag * (8 - e) / 7;
            // The radius of the circle that departs by o over a length of c. For e = 1 this is the
            // corner radius itself, 60 at k = 1, and for e = 7 about 252.
            r = (c * c + o * o) / (2 * o);
            theta = std::asin(c / r);
            u = 2 * i < n ? 1 : -1;
            const double a0 = 2 * i < n ? std::numbers::pi : 0;
            // From (x + u·o, −0.5k) down the arc to (x, 58.5k).
            draw.arc({x + u * r, 58.5 * k}, r, a0 + u * theta, a0, true);
            straightStart = 58.5 * k;
            straightEnd = m - 58.5 * k;
        } else {
            draw.moveTo(draw.screen(x, 0));
        }
        if (islandAcross && x >= islandAcross->first && x <= islandAcross->second) {
            const double a = std::max(islandAlong->first, straightStart);
            const double b = std::min(islandAlong->second, straightEnd);
            if (b > a) {
                if (a > straightStart) {
                    draw.lineTo(draw.screen(x, a));
                }
                const int steps = static_cast<int>(std::ceil((b - a) / 2));
                for (int j = 0; j <= steps; ++j) {
                    const QPointF point = bent(draw.screen(x, a + (b - a) * j / steps), *island);
                    // An unbent line that meets the island's area at the top edge starts at its
                    // shifted point. This replaces the earlier start, which would leave a short
                    // stub along the edge.
                    if (j == 0 && a == 0) {
                        draw.moveTo(point);
                    } else {
                        draw.lineTo(point);
                    }
                }
            }
        }
        draw.lineTo(draw.screen(x, straightEnd));
        if (curved) {
            const double a0 = u > 0 ? std::numbers::pi : 0;
            draw.arc({x + u * r, m - 58.5 * k}, r, a0, a0 - u * theta, false);
        }
    }
}

} // namespace

QPainterPath clipboardGrid(const QRectF& rect, bool major, double displayScale, double screenTopInset) {
    QPainterPath path;
    const double width = rect.width();
    const double height = rect.height();
    if (width < 24 || height < 24) {
        return path;
    }
    std::optional<Island> island;
    if (std::abs(width - 393) < 1 && std::abs(height - 852) < 1 && displayScale == 3 &&
        std::abs(screenTopInset - 59) < 1) {
        island = Island{QRectF((width - 125) / 2, 11, 125, 37), 24};
    }
    const int columns = std::max(static_cast<int>(std::round(width / kCell)), 1);
    const int rows = std::max(static_cast<int>(std::round(height / kCell)), 1);
    // The bends shrink with small rects. As 58.5 is a third of 175.5, both ends together take at
    // most two thirds of a line.
    const double k = std::min(std::min(width, height) / 175.5, 1.0);
    lines(path, {5 * columns, width}, {5 * rows, height}, displayScale, k, island, major, false);
    lines(path, {5 * rows, height}, {5 * columns, width}, displayScale, k, island, major, true);
    path.translate(rect.topLeft());
    return path;
}

} // namespace tavrin::clipboardtab
