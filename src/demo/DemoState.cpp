#include "demo/DemoState.h"

#include "demo/DemoGeometry.h"
#include "surface/Easing.h"

#include <algorithm>

namespace tavrin::demo {

using surface::clamp01;
using surface::smootherstep;

namespace {

// The pull beyond which the left opening shows.
constexpr double kOpeningPull = 0.06;
// A release sends when this share of the cube is beyond the left edge (the artwork's left margin,
// 253 / 1344 of its width, plus 0.04) and the pull is at least 0.75.
constexpr double kReadyVisibleFraction = 0.22824404761904762;
constexpr double kReadyPull = 0.75;
// The pull's reach: the pull is 1 at x = 14 and 0 at 58 % of the width, at most 218 points in.
constexpr double kFullPullX = 14;
constexpr double kLongestReach = 218;

} // namespace

double Transfer::visibleProgress(double e) const {
    if (e < 0.5) {
        return 0.2 * e;
    }
    return 0.1 + smootherstep(clamp01((e - 0.5) / 0.14)) * std::max(clamp01(e / duration) - 0.1, 0.0);
}

double Transfer::paddedDuration() const { return std::max(duration, 0.64); }

double Transfer::landsAt(bool reduceMotion) const {
    return releasedAt + paddedDuration() + 0.2 + (reduceMotion ? 0.24 : 0.86);
}

double Transfer::endsAt() const { return releasedAt + paddedDuration() + 0.7 + 0.56; }

bool DemoState::updateGrab(QPointF p, QSizeF stage, double now) {
    const double w = stage.width();
    const double h = stage.height();
    const double x = std::max(std::min(p.x(), w), 0.0);
    const double reach = 0.58 * w;
    const double span = reach < kLongestReach ? std::max(reach - kFullPullX, 1.0) : kLongestReach - kFullPullX;
    const double pull = clamp01(1 - (x - kFullPullX) / span);
    const bool began = !grab.has_value();

    std::optional<double> openedAt;
    if (pull > kOpeningPull) {
        openedAt = grab && grab->openedAt ? *grab->openedAt : now;
    }
    // Pulled in, the cube sinks toward the sending card's lane.
    const double y = p.y() + (0.64 * h - p.y()) * smootherstep(clamp01((pull - 0.26) / 0.58));
    const double visibleFraction = std::max(0.5 - x / cubeCardSize(stage).width(), 0.0);
    const bool ready = visibleFraction >= kReadyVisibleFraction && pull >= kReadyPull;
    const double startedAt = grab ? grab->startedAt : now;
    grab = Grab{QPointF(x, y), pull, startedAt, openedAt, visibleFraction, ready};
    return began;
}

DemoState::Release DemoState::releaseGrab(double now) {
    if (!grab) {
        return Release::None;
    }
    const Grab released = *grab;
    grab.reset();
    if (released.isReady) {
        playing = true;
        transfer = Transfer{released, now, simulatedDuration};
        return Release::Sent;
    }
    returnFlight = ReturnFlight{released, now};
    return Release::Returned;
}

std::optional<Grab> DemoState::returningGrab(QSizeF stage, double t) const {
    if (!returnFlight) {
        return std::nullopt;
    }
    const Grab& g = returnFlight->grab;
    const double s = smootherstep(clamp01((t - returnFlight->startedAt) / kReturnDuration));
    const QPointF centre(stage.width() / 2, stage.height() / 2);
    return Grab{g.center + (centre - g.center) * s, g.pull * (1 - s), g.startedAt, g.openedAt, 0, false};
}

void DemoState::finishTransfer() {
    playing = false;
    transfer.reset();
}

void DemoState::dropGrab() {
    grab.reset();
    returnFlight.reset();
}

} // namespace tavrin::demo
