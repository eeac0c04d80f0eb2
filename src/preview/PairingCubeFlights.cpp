/*
 * Computes where a flying pairing cube is drawn and schedules what happens around its return to a
 * tile. Both sample functions turn a clock time into an eased progress and feed it to a shared
 * quarter arc, keeping no state between calls. TileReturnTimeline does hold state: it chains the
 * reveal and the finish through the scheduler, using the same durations as the return's drawing.
 */
#include "PairingCubeFlights.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavrin::preview {

namespace {

// A fraction of a span of time, 0 before it and for undefined values, 1 after it.
double clampedFraction(double elapsed, double span) {
    const double fraction = elapsed / span;
    // A NaN fraction, such as 0 / 0, fails the comparison and so gives 0.
    return fraction > 0 ? std::min(fraction, 1.0) : 0.0;
}

// A quarter arc from `from` to `to` at progress p: sideways first, then down or up onto the target.
QPointF quarterArc(QPointF from, QPointF to, double progress) {
    // Returns the target itself, since cos(pi / 2) is not exactly 0 in floating point.
    if (progress >= 1) {
        return to;
    }
    // Halfway, the angle is 45 degrees: about 71 % of the sideways way is done but only 29 % of
    // the vertical.
    const double theta = progress * std::numbers::pi / 2;
    return {from.x() + std::sin(theta) * (to.x() - from.x()), from.y() + (1 - std::cos(theta)) * (to.y() - from.y())};
}

} // namespace

PairingCubeFlight::Sample PairingCubeFlight::sample(double time, bool reduceMotion) const {
    const double u = clampedFraction(time - releasedAt, kDuration);
    // Cubic ease out: at half the time progress is already 1 - 0.125 = 0.875, which leaves 58 % of
    // the width.
    const double progress = reduceMotion ? 1.0 : 1 - std::pow(1 - u, 3);
    const double shownWidth = width * (1 - 0.48 * progress);
    return {quarterArc(releaseCenter, parkingCenter, progress), QSizeF(shownWidth, shownWidth / aspect),
            reduceMotion ? 0.0 : releaseAngle * (1 - 0.7 * progress)};
}

PairingCubeTileReturn::Sample PairingCubeTileReturn::sample(double time, bool reduceMotion) const {
    const double elapsed = time - startedAt;
    const double g = clampedFraction(elapsed, duration(reduceMotion));
    const double v = reduceMotion ? 0.0 : g * g * (3 - 2 * g);
    // The divisor is at least 1, so a null image gives a start height of 0 rather than a division
    // by zero.
    const double startHeight = width * image.height() / std::max(image.width(), 1);
    Sample result;
    result.center = quarterArc(center, destination.center(), v);
    result.size = QSizeF(width + v * (destination.width() - width), startHeight + v * (destination.height() - startHeight));
    result.angle = angle * (1 - v);
    if (reduceMotion) {
        result.opacity = 1 - g;
    } else {
        // Negative until arrival, which the clamp turns into full opacity; 0.06 s after arrival it
        // is 0.5.
        const double fade = (elapsed - duration(false)) / kFade;
        result.opacity = std::isnan(fade) ? 1.0 : std::clamp(1 - fade, 0.0, 1.0);
    }
    return result;
}

TileReturnTimeline::TileReturnTimeline(Scheduler& scheduler, std::function<void()> revealTile,
                                       std::function<void()> finish)
    : scheduler_(scheduler), revealTile_(std::move(revealTile)), finish_(std::move(finish)) {}

void TileReturnTimeline::show(const PairingCubeTileReturn& flight, bool reduceMotion) {
    if (shown_ == flight.id) {
        return;
    }
    shown_ = flight.id;
    // Counted from the flight's start, not from this call, so a view that appears late still
    // reveals the tile on time, or with no delay if the arrival has passed.
    const double arrival = std::max(flight.startedAt + PairingCubeTileReturn::duration(reduceMotion) -
                                        scheduler_.clock().mediaTime(),
                                    0.0);
    reveal_ = scheduler_.after(arrival, [this] {
        revealTile_();
        // Scheduled only from the reveal, so the finish cannot come before it.
        end_ = scheduler_.after(PairingCubeTileReturn::kFade, [this] { finish_(); });
    });
}

void TileReturnTimeline::disappear() {
    if (!shown_) {
        return;
    }
    // Cleared so that a repeated call does nothing and the same return can be shown again later.
    shown_.reset();
    reveal_.cancel();
    end_.cancel();
    revealTile_();
}

} // namespace tavrin::preview
