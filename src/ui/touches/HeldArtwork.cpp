/*
 * Computes the small tilt and drift of a held artwork from a clock, a start time and its index,
 * and republishes the pose as inputs change. A setter ignores an unchanged value; otherwise it
 * stores it, signals and calls update(), which signals again only if the pose differs. NaN stands
 * for an absent number in the fields and becomes an empty optional for the calculation.
 */
#include "HeldArtwork.h"

#include <algorithm>
#include <numbers>

namespace tavrin::touches {

namespace {

std::optional<double> present(qreal value) {
    return std::isnan(value) ? std::nullopt : std::optional<double>(value);
}

// NaN never equals itself, so without the second test setting an absent value again would signal
// each time.
bool sameInput(qreal a, qreal b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

HeldArtworkPose heldArtworkPose(std::optional<double> time, std::optional<double> startedAt, int index,
                                double amplitude, std::optional<double> frozenAt) {
    if (!startedAt || (!frozenAt && !time)) {
        return {};
    }
    // A frozen time takes the place of the clock, so the pose stays still while time runs on.
    const double elapsed = (frozenAt ? *frozenAt : *time) - *startedAt;
    const double ramp = elapsed < 0 ? 0 : std::min(2 * elapsed, 1.0);
    // Smoothstep easing: at elapsed 0.25 the ramp is 0.5 and the strength half the amplitude; from
    // 0.5 on it is the full amplitude.
    const double strength = amplitude * ramp * ramp * (3 - 2 * ramp);
    // Integer division truncates toward zero, so negative positions mirror the positive ones.
    const int sevens = index / 7;
    // Index 9 gives sevens 1, seventh 2 and third 0, hence a period of 5.8 + 0.62 + 0.07 = 6.49.
    const int seventh = index - 7 * sevens;
    const int third = index - 3 * (index / 3);
    const double period = 5.8 + 0.31 * seventh + 0.07 * sevens;
    const double phase = 2.4 * index + (2 * std::numbers::pi / period) * std::max(elapsed, 0.0);
    return {strength * (2.4 - 0.28 * third) * std::sin(phase + 0.55),
            QPointF(strength * 2.6 * std::sin(phase), strength * 3.2 * std::cos(phase))};
}

void TavrinHeldArtwork::setInput(qreal& field, qreal value) {
    if (sameInput(field, value)) {
        return;
    }
    field = value;
    Q_EMIT inputsChanged();
    update();
}

void TavrinHeldArtwork::setTime(qreal time) {
    setInput(time_, time);
}

void TavrinHeldArtwork::setStartedAt(qreal startedAt) {
    setInput(startedAt_, startedAt);
}

void TavrinHeldArtwork::setAmplitude(qreal amplitude) {
    setInput(amplitude_, amplitude);
}

void TavrinHeldArtwork::setFrozenAt(qreal frozenAt) {
    setInput(frozenAt_, frozenAt);
}

void TavrinHeldArtwork::setIndex(int index) {
    if (index_ == index) {
        return;
    }
    index_ = index;
    Q_EMIT inputsChanged();
    update();
}

void TavrinHeldArtwork::update() {
    const HeldArtworkPose pose =
        heldArtworkPose(present(time_), present(startedAt_), index_, amplitude_, present(frozenAt_));
    // QPointF's own equality is approximate, so the coordinates are compared one by one to let
    // tiny moves through.
    if (pose.tilt == pose_.tilt && pose.drift.x() == pose_.drift.x() && pose.drift.y() == pose_.drift.y()) {
        return;
    }
    pose_ = pose;
    Q_EMIT poseChanged();
}

} // namespace tavrin::touches
