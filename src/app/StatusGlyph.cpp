/*
 * Times the glyph's changes of mode and paints its frames. Motion turns a mode and a time into a
 * Frame without drawing; draw() turns a Frame into pixels on a separate layer. Phases count turns
 * from the left dock, clockwise on screen, and the second crescent runs half a turn from the
 * first. Docked crescents come from a formula, orbiting ones are bent along the shared OrbitTrack,
 * and an arrival blends the one into the other.
 */
#include "StatusGlyph.h"

#include "surface/Easing.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace tavrin::app::glyph {

namespace {

constexpr double kMaximumBrake = 0.09333333333333334;
constexpr double kArtworkLeft = -3.6944444444444464;
constexpr double kArtworkTop = -4.0555555555555556;
// The square is larger than the 28-unit space: vertically it runs from about -4.06 to 32.06,
// centred on 14. Artwork near its edges shows only as far as the layer reaches.
constexpr double kArtworkSide = 36.111111111111114;
constexpr int kEdgeSteps = 28;

using surface::smoothstepDouble;
// Rises from 0 to 1 at `peak` and falls back to 0 at 1.
double bounce(double t, double peak) {
    // `peak` must lie strictly between 0 and 1, as both it and 1 - peak are divisors.
    return t < peak ? smoothstepDouble(t / peak) : 1 - smoothstepDouble((t - peak) / (1 - peak));
}
// Rounds down, so the result is never negative: -0.25 gives 0.75, where fmod would give -0.25.
double fraction(double x) { return x - std::floor(x); }

// Takes shapes drawn around the origin to the left dock: a turn of 15 degrees, clockwise with y
// down, then a move to the centre. The point (-9.2625, 0) lands at about (5.05, 11.60).
const QTransform& tilt() {
    static const QTransform transform = [] {
        const double angle = 0.2617993877991494;
        return QTransform(std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle), 14, 14);
    }();
    return transform;
}
const QTransform& opposite() {
    // Qt applies the left factor first, so the shape is mirrored through the origin before it is
    // tilted. The same point lands at about (22.95, 16.40), straight across the centre.
    static const QTransform transform = QTransform::fromScale(-1, -1) * tilt();
    return transform;
}
QTransform rotationAboutCentre(double radians) {
    return QTransform::fromTranslate(-14, -14) *
           QTransform(std::cos(radians), std::sin(radians), -std::sin(radians), std::cos(radians), 0, 0) *
           QTransform::fromTranslate(14, 14);
}

// `height` is half the crescent's extent and `base` the x where its two edges meet. The tips are
// control values that the edges do not reach: at the middle an edge has gone three quarters of the
// way from base to tip.
struct CrescentShape {
    double height, base, outerTip, innerTip;
};
constexpr CrescentShape kInner{8.9, 6.9, 3.8, 5.55};
constexpr CrescentShape kOuter{5.9, 4.0, 1.15, 2.6};

// A positive `shift` moves the crescent away from the centre, at the mirrored dock too. The way
// back starts one step in because both edges share their end point, which leaves 57 points.
QPolygonF crescent(const CrescentShape& shape, double shift) {
    QPolygonF points;
    const auto edge = [&](double tip, double u) {
        return QPointF(shape.base + (tip - shape.base) * 3 * u * (1 - u) - 15.15 - shift, shape.height * (2 * u - 1));
    };
    for (int k = 0; k <= kEdgeSteps; ++k) {
        points << edge(shape.outerTip, double(k) / kEdgeSteps);
    }
    for (int k = kEdgeSteps - 1; k >= 0; --k) {
        points << edge(shape.innerTip, double(k) / kEdgeSteps);
    }
    return points;
}

QPolygonF orbitingCrescent(double phase) {
    const OrbitTrack& track = OrbitTrack::shared();
    const double centre = track.leftDock + track.length * fraction(phase);
    const QPointF normal = track.sample(centre).normal;
    // The crescent is longer where the track runs level: 8.7 to each side of its middle where the
    // normal is horizontal, 10.8 where it is vertical.
    const double halfSpan = 8.7 + 2.1 * std::pow(std::abs(normal.y()), 3);
    QPolygonF outer;
    QPolygonF inner;
    for (int k = 0; k <= kEdgeSteps; ++k) {
        const double u = double(k) / kEdgeSteps;
        const auto sample = track.sample(centre + halfSpan * (2 * u - 1));
        // The inner edge lies on the track; the outer one stands off by nothing at the ends and by
        // 1.03 in the middle.
        outer << sample.point + sample.normal * (4.12 * u * (1 - u));
        inner << sample.point;
    }
    for (int k = kEdgeSteps - 1; k >= 0; --k) {
        outer << inner[k];
    }
    return outer;
}

void fill(QPainter& painter, const QPolygonF& polygon) { painter.drawPolygon(polygon, Qt::WindingFill); }

// `after` acts in glyph space once the shape is placed, so a rotation about the centre carries
// both docks round together.
void fillAtBothDocks(QPainter& painter, const QPolygonF& shape, const QTransform& after = {}) {
    fill(painter, (tilt() * after).map(shape));
    fill(painter, (opposite() * after).map(shape));
}

// Starts where braking left the crescents, kOvershoot past the dock (about 23 degrees), and swings
// back. At p = 1 the rotation and both bounces are 0, so the picture equals the Ready frame that
// follows. It counts on smoothstepDouble holding its result at 0 and 1 outside that range.
void drawArriving(QPainter& painter, double dock, double p) {
    const double weight = smoothstepDouble(p / 0.2);
    const double remaining = kOvershoot * (1 - smoothstepDouble(p));
    const QTransform rotation = rotationAboutCentre(2 * std::numbers::pi * remaining);
    const double shift = 1.9 * bounce(p, 0.39);
    const double growth = smoothstepDouble((p - 0.2) / 0.33);
    if (growth > 0) {
        // Starts as kInner and ends as kOuter (8.9 - 3 = 5.9 and so on), so the second crescent
        // grows out of the first. Its shift starts equal to the first one's for the same reason.
        // Changing either constant means changing these differences.
        const CrescentShape growing{8.9 - 3 * growth, 6.9 - 2.9 * growth, 3.8 - 2.65 * growth, 5.55 - 2.95 * growth};
        const double growingShift = shift * (1 - growth) + 2.85 * bounce(std::max((p - 0.2) / 0.8, 0.0), 0.46);
        fillAtBothDocks(painter, crescent(growing, growingShift), rotation);
    }
    const QPolygonF docked = crescent(kInner, shift);
    if (weight == 1) {
        fillAtBothDocks(painter, docked, rotation);
        return;
    }
    for (const double phase : {dock + remaining, dock + remaining + 0.5}) {
        const double f = fraction(phase);
        // Picks the dock this crescent is nearer to. With dock 0.5 and 0.064 remaining, the phases
        // 0.564 and 1.064 give fractions 0.564, the right dock, and 0.064, the left.
        const QTransform place = (f >= 0.25 && f < 0.75 ? opposite() : tilt()) * rotation;
        const QPolygonF target = place.map(docked);
        QPolygonF moving = orbitingCrescent(phase);
        for (qsizetype i = 0; i < moving.size() && i < target.size(); ++i) {
            moving[i] += (target[i] - moving[i]) * weight;
        }
        fill(painter, moving);
    }
}

void drawFrame(QPainter& painter, const Frame& frame, const Artwork& artwork) {
    if (artwork) {
        artwork(painter, QRectF(kArtworkLeft, kArtworkTop, kArtworkSide, kArtworkSide));
    }
    switch (frame.kind) {
    case Frame::Kind::Closed: {
        const QLineF strike(4.8, 4.6, 23.2, 23.4);
        // Cut a gap through the artwork, then draw the line in it.
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        // Clearing ignores the pen's colour and erases whatever the target holds, so this needs a
        // layer of its own. The gap leaves 1.45 units free on each side of the line.
        painter.setPen(QPen(Qt::black, 4.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(strike);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setPen(QPen(Qt::black, 1.7, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(strike);
        return;
    }
    case Frame::Kind::Idle:
        return;
    case Frame::Kind::Ready:
        fillAtBothDocks(painter, crescent(kOuter, 0));
        fillAtBothDocks(painter, crescent(kInner, 0));
        return;
    case Frame::Kind::Connections:
        for (const auto& [shown, place] : {std::pair{frame.left, tilt()}, std::pair{frame.right, opposite()}}) {
            if (shown) {
                fill(painter, place.map(crescent(kInner, 0)));
                fill(painter, place.map(crescent(kOuter, 0)));
            }
        }
        return;
    case Frame::Kind::Orbit:
        fill(painter, orbitingCrescent(frame.phase));
        fill(painter, orbitingCrescent(frame.phase + 0.5));
        return;
    case Frame::Kind::Arriving:
        drawArriving(painter, frame.phase, frame.progress);
        return;
    }
}

// Walks eight joined cubic curves in 36 steps each and adds up the distance between neighbouring
// points, so that the crescents can move at an even speed.
OrbitTrack makeTrack() {
    struct Segment {
        QPointF c1, c2, end;
    };
    const std::array<Segment, 8> segments{{
        {{41.2, 0}, {44.6, 4.6}, {45.9, 13.8}},
        {{45.9, 14.4}, {46.0, 15.5}, {46.1, 17.1}},
        {{46.1, 25.9}, {43.1, 33.8}, {37.1, 40.8}},
        {{34.3, 43.6}, {31.5, 45.0}, {28.7, 45.0}},
        {{24.4, 45.0}, {21.1, 41.8}, {18.7, 35.3}},
        {{18.0, 33.1}, {17.6, 30.6}, {17.6, 27.8}},
        {{17.6, 19.9}, {19.9, 11.4}, {25.2, 4.4}},
        {{27.0, 2.02}, {31.3, 0}, {35.5, 0}},
    }};
    OrbitTrack track;
    QPointF start(35.5, 0);
    for (const auto& segment : segments) {
        // Starts at 1 because a segment's first point is the end of the one before; the track's
        // own start comes as the last step of the last segment.
        for (int j = 1; j <= 36; ++j) {
            const double t = j / 36.0;
            const double m = 1 - t;
            const QPointF point = start * (m * m * m) + segment.c1 * (3 * m * m * t) + segment.c2 * (3 * m * t * t) +
                                  segment.end * (t * t * t);
            const QPointF derivative = (segment.c1 - start) * (3 * m * m) + (segment.c2 - segment.c1) * (6 * m * t) +
                                       (segment.end - segment.c2) * (3 * t * t);
            const double speed = std::hypot(derivative.x(), derivative.y());
            // The path runs clockwise on screen, so this quarter turn of its direction points
            // outwards, and the track lies 1.4 units outside the scaled curve. A segment whose c2
            // equalled its end would have speed 0 there and no valid normal.
            const QPointF normal(derivative.y() / speed, -derivative.x() / speed);
            OrbitTrack::Sample sample{QPointF(point.x() * 5 / 9 + kArtworkLeft + 1.4 * normal.x(),
                                              point.y() * 5 / 9 + 1.5 + 1.4 * normal.y()),
                                      normal, 0};
            if (!track.samples.empty()) {
                const QPointF step = sample.point - track.samples.back().point;
                sample.distance = track.samples.back().distance + std::hypot(step.x(), step.y());
            }
            track.samples.push_back(sample);
        }
        start = segment.end;
    }
    // Repeats the first sample at the full length, so sample() can interpolate across the join.
    OrbitTrack::Sample closing = track.samples.front();
    const QPointF step = closing.point - track.samples.back().point;
    closing.distance = track.samples.back().distance + std::hypot(step.x(), step.y());
    track.samples.push_back(closing);
    track.length = closing.distance;

    // The middle of kInner's inner edge: 6.9 - 1.35 * 0.75 - 15.15 = -9.2625. It must follow
    // kInner if that changes, or orbiting crescents stop beside the docked ones.
    const QPointF dock = tilt().map(QPointF(-9.2625, 0));
    double nearest = INFINITY;
    for (const auto& sample : track.samples) {
        const QPointF offset = sample.point - dock;
        const double distance = std::hypot(offset.x(), offset.y());
        if (distance < nearest) {
            nearest = distance;
            track.leftDock = sample.distance;
        }
    }
    return track;
}

} // namespace

const OrbitTrack& OrbitTrack::shared() {
    static const OrbitTrack track = makeTrack();
    return track;
}

OrbitTrack::Sample OrbitTrack::sample(double distance) const {
    // fmod keeps the sign, so a distance of -3 becomes length - 3. The search below relies on
    // distances that rise from 0 to length.
    double d = std::fmod(distance, length);
    if (d < 0) {
        d += length;
    }
    std::size_t lo = 0;
    std::size_t hi = samples.size() - 1;
    while (hi - lo > 1) {
        const std::size_t mid = (lo + hi) / 2;
        (samples[mid].distance <= d ? lo : hi) = mid;
    }
    const Sample& a = samples[lo];
    const Sample& b = samples[hi];
    const double span = b.distance - a.distance;
    const double w = span > 0 ? (d - a.distance) / span : 0;
    return {a.point + (b.point - a.point) * w, a.normal + (b.normal - a.normal) * w, d};
}

void Motion::update(Mode next, double t, bool reduceMotion) {
    if (next == mode) {
        return;
    }
    // Must be read before the landing and the mode change, since the new motion continues from
    // what is on screen now.
    const Frame current = frame(t, reduceMotion);
    landing.reset();
    if (next == Mode::Ready && !reduceMotion && current.kind == Frame::Kind::Orbit) {
        const double phase = current.phase;
        // The next half turn, where each crescent meets a dock. From phase 0.3 the dock is 0.5 and
        // the travel 0.264 turns, about 0.260 s at full speed. Even braking covers half the
        // distance of full speed, so 0.093 s of it leaves 0.214 s of cruise. The 2 * travel bound
        // keeps the cruise from going negative.
        const double dock = std::ceil(2 * phase) / 2;
        const double travel = (dock + kOvershoot - phase) * kTurnSeconds;
        const double brake = std::min(2 * travel, kMaximumBrake);
        landing = Landing{t, phase, dock, travel - brake / 2, brake};
    } else if (next == Mode::Searching) {
        orbitStart = t;
        switch (current.kind) {
        case Frame::Kind::Orbit:
            orbitPhase = current.phase;
            break;
        case Frame::Kind::Arriving:
            // The place where drawArriving() shows the crescents at this moment, so the search
            // resumes without a jump.
            orbitPhase = current.phase + kOvershoot * (1 - smoothstepDouble(current.progress));
            break;
        default:
            orbitPhase = 0;
        }
    }
    mode = next;
}

Frame Motion::frame(double t, bool reduceMotion) const {
    switch (mode) {
    case Mode::Closed:
        return Frame::of(Frame::Kind::Closed);
    case Mode::Idle:
        return Frame::of(Frame::Kind::Idle);
    case Mode::Searching:
        if (reduceMotion) {
            return Frame::orbit(0);
        }
        // A time before orbitStart counts as no time passed.
        return Frame::orbit(std::fmod(orbitPhase + std::max(t - orbitStart, 0.0) / kTurnSeconds, 1.0));
    case Mode::Ready:
        break;
    }
    if (reduceMotion || !landing) {
        return Frame::of(Frame::Kind::Ready);
    }
    const Landing& l = *landing;
    const double e = std::max(t - l.start, 0.0);
    if (e >= l.cruise + l.brake + kArrivalSeconds) {
        return Frame::of(Frame::Kind::Ready);
    }
    if (e < l.cruise) {
        return Frame::orbit(l.phase + e / kTurnSeconds);
    }
    if (e < l.cruise + l.brake) {
        const double h = (e - l.cruise) / l.brake;
        // The speed falls evenly to 0, so h = 1 adds half the brake time. In the example above the
        // phase ends at 0.564, exactly where the arrival begins.
        return Frame::orbit(l.phase + (l.cruise + l.brake * (h - h * h / 2)) / kTurnSeconds);
    }
    return Frame::arriving(l.dock, (e - l.cruise - l.brake) / kArrivalSeconds);
}

void draw(const Frame& frame, QPainter& painter, QSizeF size, double verticalPadding, const Artwork& artwork) {
    // A size of 31 x 31 with padding 1.5 gives scale 1 and an offset of 1.5. An empty size, or
    // padding that takes up the height, draws nothing.
    const double scale = std::min(size.width(), size.height() - 2 * verticalPadding) / 28;
    if (scale <= 0) {
        return;
    }
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QImage layer((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        // Scoped so that this painter has finished with the layer before the layer is drawn.
        QPainter layerPainter(&layer);
        layerPainter.setRenderHint(QPainter::Antialiasing);
        layerPainter.translate((size.width() - 28 * scale) / 2, (size.height() - 28 * scale) / 2);
        layerPainter.scale(scale, scale);
        layerPainter.setPen(Qt::NoPen);
        layerPainter.setBrush(Qt::black);
        drawFrame(layerPainter, frame, artwork);
    }
    painter.drawImage(QRectF(QPointF(0, 0), size), layer);
}

} // namespace tavrin::app::glyph
