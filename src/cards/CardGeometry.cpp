/*
 * Works out where and how a transfer card is drawn on one display frame, from its inputs alone and
 * without kept state. cardLayoutTime picks the clock for the pose, then a cube flight, a queue
 * slot or the live pose gives the base layout. The receipt hop, the finger's pull and the landing
 * are laid over that base in this order. Landing progress and the fades run on `now`, so they go
 * on while the pose itself stands still.
 */
#include "CardGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavrin::cards {

namespace {

using Edge = link::TavrinFilePreview::Edge;
using Layout = link::TavrinFilePreview::Layout;

constexpr double kSettle = 0.14;
constexpr double kFloatBuild = 0.23;
constexpr double kFlyIn = 0.22;
constexpr double kDeparture = 0.26;
constexpr double kStackShift = 0.19;
constexpr double kReceiptHop = 0.24;
constexpr double kLandedFade = 0.12;
constexpr double kTileCrossfadeFrom = 0.76;
constexpr double kStripWidth = 44;
constexpr double kQueueSlotMargin = 64;

// 0...1; a NaN counts as 0.
double unit(double x) { return x >= 0 ? std::min(x, 1.0) : 0.0; }

QRectF centred(QPointF center, QSizeF size) {
    return QRectF(center.x() - size.width() / 2, center.y() - size.height() / 2, size.width(), size.height());
}

// The card as its pose puts it at `time`, with the settle toward the edge after the release and the
// floating that follows.
Layout liveLayout(const CardGeometryInputs& in, double time, bool flat) {
    const double width = in.bounds.width();
    const double height = in.bounds.height();
    double age = time - in.preview.releasedAt.value_or(time);
    double settle = 0;
    // Written as a negated test so that a NaN age is caught along with a negative one. Age 0 means
    // no settling and no floating, which is how a flat card keeps its release pose.
    if (flat || !(age >= 0)) {
        age = 0;
    } else {
        settle = std::min(age / kSettle, 1.0);
    }
    const double floating = in.reduceMotion ? 0.0 : std::min(age / kFloatBuild, 1.0);
    const link::TavrinFilePreview::Pose pose = in.preview.poseAt(time);

    QSizeF size;
    if (!in.receiving) {
        // A card being sent is at most 70% of the shorter side wide; a received one takes the
        // first size known: frozen at landing, the stack's, then its own.
        const double w = std::min(0.7 * std::min(width, height), pose.width);
        size = QSizeF(w, w / pose.aspect);
    } else {
        size = in.flightStartSize.value_or(in.stackSize.value_or(in.dragSize));
    }
    const double w = size.width();
    // Settling brings the fraction to 0.5, which puts the card's centre on the screen edge. A sent
    // card 200 wide at the left edge with fraction 0.3 starts at x = 200 * (0.7 - 0.5) = 40 and
    // settles at 0, before floating is added.
    const double crossed = pose.fraction + settle * (0.5 - pose.fraction);
    const double inside = in.receiving ? crossed : 1 - crossed;
    double x = in.edge == Edge::Left ? w * (inside - 0.5) : width - w * (inside - 0.5);
    x += w * 0.055 * std::sin(4.5 * age) * floating;
    const double y = height * pose.y + w * 0.035 * std::sin(3.7 * age) * floating;
    double angle = 0;
    if (!in.reduceMotion) {
        const double base = in.receiving && !in.hasLocalArtwork ? -8.0 : pose.angle;
        angle = (1 - settle) * base + 5 * std::sin(4.5 * age) * floating;
    }
    return {centred(QPointF(x, y), size), angle};
}

// A queued card: from its drop place into its slot at the edge, between slots as its rank changes, and
// out through the edge once it departs.
Layout queuedLayout(const CardGeometryInputs& in, const OutgoingStackPosition& q, double time) {
    const double width = in.bounds.width();
    const double height = in.bounds.height();
    const double rank = stackRank(q.index, time, in.stackShift, in.reduceMotion);

    // Laid out at the queue release time, not the current one, so the start of the flight does not
    // float away between frames.
    const Layout dropped = liveLayout(in, q.releasedAt, false);
    const Layout drop = link::TavrinFilePreview::stackLayout(q.dropIndex, dropped);

    const double aspect = in.preview.pose.aspect;
    // The first limit keeps the card's height within 40% of the bounds; the last keeps a card from
    // growing on its way into the slot.
    const double slotWidth = std::min({0.4 * height * aspect, 0.3 * width, dropped.rect.width()});
    const double slotHeight = slotWidth / aspect;
    const double slotX = in.edge == Edge::Left ? 16 : width - 16;
    // The outer max wins when the bounds are too short for both margins, so the card then keeps
    // its distance from the top.
    const double slotY = std::max(slotHeight / 2 + kQueueSlotMargin,
                                  std::min(q.anchor * height, height - in.bottomInset - slotHeight / 2 - kQueueSlotMargin));
    const double slotAngle = in.reduceMotion ? 0.0 : (in.edge == Edge::Left ? -5.0 : 5.0);
    const Layout slot{centred(QPointF(slotX, slotY), QSizeF(slotWidth, slotHeight)), slotAngle};
    // A fractional rank lies between two whole places: 1.25 is a quarter of the way from place 1
    // to place 2.
    const int n = int(std::trunc(rank));
    const Layout slotted = OutgoingStackPosition::mix(link::TavrinFilePreview::stackLayout(n, slot),
                                                      link::TavrinFilePreview::stackLayout(n + 1, slot), rank - n);
    // With reduced motion the card is in its slot at once and does not move on departure;
    // cardGeometry only fades it out.
    if (in.reduceMotion) {
        return slotted;
    }

    const double g = (time - q.releasedAt) / kFlyIn;
    // A cubic ease-out: halfway through the time the card has covered 1 - 0.125 = 87.5% of the
    // way.
    const double flown = g < 0 ? 0.0 : 1 - std::pow(1 - std::min(g, 1.0), 3);
    const Layout placed = OutgoingStackPosition::mix(drop, slotted, flown);
    if (!q.departureAt) {
        return placed;
    }
    const double d = (time - *q.departureAt) / kDeparture;
    if (!(d > 0)) {
        return placed;
    }
    // Both targets lie wholly outside the bounds, 0.12 of the slot width past the edge: on the
    // left the rectangle spans -0.37 to -0.12 of that width.
    const double leftX = in.edge == Edge::Left ? -0.37 * slotWidth : width + 0.12 * slotWidth;
    const Layout gone{QRectF(leftX, 0.5 * height - 0.1 * slotHeight, 0.25 * slotWidth, 0.2 * slotHeight),
                      in.edge == Edge::Left ? -12.0 : 12.0};
    const double f = std::min(d, 1.0);
    // Squaring makes the card gather speed: at half the time it has gone a quarter of the way.
    return OutgoingStackPosition::mix(placed, gone, f * f);
}

} // namespace

// The order decides when several apply: a return outranks a hold, and both outrank the landing's
// start.
double cardLayoutTime(const CardGeometryInputs& in) {
    if (in.returnLayoutTime) {
        return *in.returnLayoutTime;
    }
    if (in.heldLayoutTime) {
        return *in.heldLayoutTime;
    }
    if (in.landing) {
        return in.landing->startsAt;
    }
    return in.now;
}

double stackRank(int target, double time, const std::optional<StackShift>& shift, bool reduceMotion) {
    if (reduceMotion || !shift) {
        return target;
    }
    const double x = std::clamp((time - shift->startedAt) / kStackShift, 0.0, 1.0);
    // At x = 0.75 the factor is 0.75 * 1.5 = 1.125, so a card going from 2 to 1 is drawn at 0.875
    // before it comes back to 1.
    return shift->from + (target - shift->from) * x * (3 - 2 * x);
}

CardGeometry cardGeometry(const CardGeometryInputs& in) {
    const double t = cardLayoutTime(in);
    const double width = in.bounds.width();
    const double height = in.bounds.height();

    Layout layout;
    if (in.cubeFlight) {
        const preview::PairingCubeFlight::Sample s = in.cubeFlight->sample(t, in.reduceMotion);
        layout = {centred(s.center - in.bounds.topLeft(), s.size), s.angle};
    } else if (in.queuePosition) {
        layout = queuedLayout(in, *in.queuePosition, t);
    } else {
        layout = link::TavrinFilePreview::stackLayout(in.stackIndex, liveLayout(in, t, in.flat));
    }
    // The entrance counts from when the picture was decoded. Cards with a type icon skip it, and
    // so does a landing, whose path needs a steady start.
    if (in.receiving && !in.cubeFlight && !in.reduceMotion && in.bitmapReadyAt && !in.hasTypeIcon && !in.landing) {
        layout.rect = layout.entering(in.edge, in.bounds.size(), t - *in.bitmapReadyAt);
    }

    // The landing's progress runs on the frame time; the card's pose stays at the layout time.
    double eased = 0;
    if (in.landing) {
        const double u = std::clamp((in.now - in.landing->startsAt) / in.landing->duration, 0.0, 1.0);
        eased = u * u * (3 - 2 * u);
    }
    const std::optional<QRectF> frame =
        in.landing && in.landing->frame ? std::optional(in.landing->frame->translated(-in.bounds.topLeft())) : std::nullopt;
    double progress = 0;
    std::optional<QRectF> bottomTarget;
    if (frame) {
        progress = in.reduceMotion ? 0.0 : eased;
    } else {
        // Without a frame, a Photos landing and one with reduced motion stay in place; `eased`
        // still runs and fades them out.
        progress = in.reduceMotion || in.section == link::Destination::Photos ? 0.0 : eased;
        if (!in.returnLayoutTime) {
            bottomTarget = centred(QPointF(width / 2, height - in.bottomInset - 52), QSizeF(44, 44));
        }
    }

    double hop = 0;
    if (in.receiptAt && !in.cubeFlight && !in.reduceMotion && !in.flat) {
        const double r = unit((t - *in.receiptAt) / kReceiptHop);
        // The hop rises and stays; it does not swing back. Three waiting cards give 36 + 21 = 57
        // points, and from eight on it is 92.
        hop = r * (2 - r) * (36 + 7 * std::min(in.waitingDepth, 8));
    }
    const QPointF hopOffset(in.edge == Edge::Left ? hop : -hop, 0);

    const QPointF resting = layout.rect.center() + hopOffset;
    QPointF center = resting + in.pullOffset;
    QSizeF target = layout.rect.size();
    // Moves a centre along the landing path; used for both the drawn card and its cancel strip.
    // Toward a frame it follows a quarter ellipse, x ahead of y: at progress 0.5, 71% of the way
    // across but 29% down. Toward the bottom target it goes straight with an upward bow of at most
    // 46 points.
    const auto landed = [&](QPointF c) {
        if (frame) {
            const QPointF end = frame->center();
            if (progress >= 1) {
                return end;
            }
            const double quarter = progress * std::numbers::pi / 2;
            return QPointF(c.x() + std::sin(quarter) * (end.x() - c.x()),
                           c.y() + (1 - std::cos(quarter)) * (end.y() - c.y()));
        }
        if (bottomTarget) {
            const double dy = bottomTarget->center().y() - c.y();
            return QPointF(c.x() + progress * (width / 2 - c.x()),
                           c.y() + progress * dy + std::sin(-std::numbers::pi * progress) * std::min(std::abs(dy) * 0.12, 46.0));
        }
        return c;
    };
    center = landed(center);
    if (frame) {
        target = frame->size();
    } else if (bottomTarget) {
        target = bottomTarget->size();
    }
    const QSizeF size = layout.rect.size() + (target - layout.rect.size()) * progress;

    CardGeometry out;
    out.center = center;
    out.size = size;
    out.cornerRadius = std::min(0.24 * std::min(layout.rect.width(), layout.rect.height()), 26.0) * (frame ? 1 - progress : 1.0);
    out.rotation = in.reduceMotion ? 0.0 : layout.angle * (1 - progress);

    double fade = 1 - eased;
    // A card landing in a frame stays opaque until its fade start is set, then goes in 0.12 s.
    // Other landings fade along with their progress.
    if (frame && !in.reduceMotion) {
        fade = in.landing->fadeStartsAt ? 1 - unit((in.now - *in.landing->fadeStartsAt) / kLandedFade) : 1.0;
    }
    double departure = 1;
    if (in.queuePosition && in.queuePosition->departureAt) {
        const double d = std::clamp((in.now - *in.queuePosition->departureAt) / kDeparture, 0.0, 1.0);
        // In motion the card stays opaque for the first three quarters of the departure, then
        // drops: at d = 0.9 it is 0.4.
        departure = in.reduceMotion ? 1 - d : std::min(4 * (1 - d), 1.0);
    }
    out.opacity = fade * departure;

    if (frame && in.tileImageDiffers) {
        // The tile's picture starts to show at progress 0.76 and is at half strength at 0.88.
        out.tileFade = std::min(std::max((progress - kTileCrossfadeFrom) / (1 - kTileCrossfadeFrom), 0.0), 1.0);
    }

    if (in.cancellable) {
        const QRectF strip(in.edge == Edge::Left ? 0 : width - kStripWidth, 0, kStripWidth, height);
        // Built from the resting centre, without the pull offset, so the strip does not move with
        // the finger that pulls the card.
        const QRectF card = centred(landed(resting), size);
        const QRectF meeting = strip.intersected(card);
        if (!meeting.isEmpty()) {
            out.cancelStrip = meeting;
        }
    }
    return out;
}

} // namespace tavrin::cards
