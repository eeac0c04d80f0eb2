#include "TrialHint.h"

#include <algorithm>
#include <cmath>

namespace tavrin::cube {

namespace {

// The room a hint runs past the edge before it is gone, besides its lines' height.
constexpr double kExitMargin = 16;

const auto kShowSpring = animation::Animation::spring(0.62, 0.7);

} // namespace

CueShape TrialHintShape::shape() const {
    if (dropsThenTurns) {
        return CueShape::DropsThenTurns;
    }
    return curvesDown ? CueShape::CurvesDown : CueShape::Rising;
}

double exitTravel(const TrialHintShape& hint, double width, double lineHeight) {
    if (hint.curvesDown) {
        return kFurthestPullTravel;
    }
    const CueRoute route = CueRoute::make(hint.shape(), hint.rightward, hint.length);
    const double room = hint.rightward ? width - hint.origin.x() : hint.origin.x();
    // The label rides above the route at the end's heading: the hint is gone once that has passed too.
    const double endHeading = route.direction * (route.startAngle + route.length * route.turnRate);
    const double beyond = std::max(room, 0.0) + kExitMargin + std::abs(std::sin(endHeading)) * (lineHeight + kExitMargin);
    return 1 + route.distance(beyond) / hint.length;
}

double displayedTravel(const TrialHintShape& hint, double travel, double width, double lineHeight) {
    const double base = hint.slidesUnderCube ? -0.5 : 0.0;
    const double shown = travel < 1 ? base + (1 - base) * travel : travel;
    if (!hint.motion) {
        return shown;
    }
    const double amount = hint.motion->amount;
    switch (hint.motion->kind) {
    case HintMotion::Kind::AlongPullArc:
        return std::min(shown + std::pow(amount, 1.65) * (kFurthestPullTravel - 1), kFurthestPullTravel);
    case HintMotion::Kind::IntoCube:
        return shown + (base - shown) * amount;
    case HintMotion::Kind::TowardTavrin: {
        // The displacement counts in lengths of the arc's path: |turn / sin(start)| lengths.
        const double startSine = hint.dropsThenTurns ? -0.8912073600614354 : 0.6518337710215366;
        const double turn = hint.dropsThenTurns ? -1.1 : 0.71;
        const double shift = std::pow(std::max(amount, 0.0), 1.4) / (hint.length * std::abs(turn / startSine));
        return std::min(shown + shift, std::max(shown, exitTravel(hint, width, lineHeight)));
    }
    }
    return shown;
}

HintTravel::HintTravel(Scheduler& scheduler, bool rightward)
    : scheduler_(scheduler), rightward_(rightward), travel_(scheduler, 0), opacity_(scheduler, 1) {}

std::optional<animation::Animation> HintTravel::exitAnimation(bool reduceMotion) const {
    if (reduceMotion) {
        return std::nullopt;
    }
    return rightward_ ? animation::Animation::easeInOut(0.42) : animation::Animation::easeIn(0.2);
}

void HintTravel::springIn(bool reduceMotion) {
    travel_.set(1, reduceMotion ? std::nullopt : std::optional(kShowSpring));
}

void HintTravel::show(bool reduceMotion) {
    if (exiting_) {
        opacity_.set(1, exitAnimation(reduceMotion));
    }
    exiting_ = false;
    pause_.cancel();
    const double now = scheduler_.clock().mediaTime();
    if (travel_.value(now) > 1 && !reduceMotion) {
        // Back from beyond the edge: from nothing, after a pause.
        travel_.set(0, std::nullopt);
        pause_ = scheduler_.after(kReturnPause, [this, reduceMotion] { springIn(reduceMotion); });
        return;
    }
    springIn(reduceMotion);
}

void HintTravel::hide() {
    exiting_ = false;
    pause_.cancel();
    travel_.set(0, std::nullopt);
    opacity_.set(1, std::nullopt);
}

void HintTravel::exit(double exitTravel, bool fades, bool reduceMotion) {
    exiting_ = true;
    pause_.cancel();
    const double now = scheduler_.clock().mediaTime();
    // A hint not drawn yet has nowhere to run from: it is at once where an exit leaves it.
    travel_.set(exitTravel, travel_.value(now) != 0 ? exitAnimation(reduceMotion) : std::nullopt);
    if (fades) {
        opacity_.set(0, exitAnimation(reduceMotion));
    }
}

} // namespace tavrin::cube
