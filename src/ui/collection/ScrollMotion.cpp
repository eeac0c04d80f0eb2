/*
 * Computes a scroll offset as a function of time for motions that run by themselves. The factory
 * functions fix the start, the target and the end time once, and position() then evaluates the
 * decay, spring or easing formula for the motion's kind. A bouncing glide that meets an edge has a
 * second phase, in which a spring takes over with the speed left at the crossing.
 */
#include "ScrollMotion.h"

#include "platform/animation/TimingCurve.h"

#include <algorithm>
#include <cmath>

namespace tavrin::ui::collection {

namespace {
// A critically damped spring settles from a bounce in about half a second.
const animation::Spring kBounce(0.45, 1.0);

// The distance left shrinks as e^(−kt), so this solves for the time when kRestDistance remains:
// 250 points take ln(1000) / 2.002, about 3.45 seconds.
double glideDuration(double distance) {
    const double left = std::abs(distance);
    return left <= ScrollMotion::kRestDistance ? 0 : std::log(left / ScrollMotion::kRestDistance) / ScrollMotion::kDecayRate;
}
} // namespace

ScrollMotion::ScrollMotion(Kind kind, double startedAt, double from, double velocity, double target)
    : kind_(kind), startedAt_(startedAt), from_(from), velocity_(velocity), target_(target), endsAt_(startedAt) {
    switch (kind_) {
    case Kind::Glide:
        endsAt_ = startedAt + glideDuration(target - from);
        break;
    case Kind::Spring:
        endsAt_ = startedAt + kBounce.settlingTime(from - target, velocity, kRestDistance);
        break;
    case Kind::Curve:
        endsAt_ = from == target ? startedAt : startedAt + kAnimationDuration;
        break;
    case Kind::Step:
        endsAt_ = from == target ? startedAt : startedAt + kStepDuration;
        break;
    }
}

ScrollMotion ScrollMotion::glide(double startedAt, double from, double velocity, double minimum, double maximum,
                                 bool bounces) {
    const double rest = restingPoint(from, velocity);
    if (rest >= minimum && rest <= maximum) {
        return ScrollMotion(Kind::Glide, startedAt, from, velocity, rest);
    }
    const double edge = rest < minimum ? minimum : maximum;
    if (!bounces) {
        return glideTo(startedAt, from, edge);
    }
    // x(t) = from + v/k (1 − e^(−kt)) meets the edge when e^(−kt) = 1 − (edge − from) k / v.
    const double remaining = 1 - (edge - from) * kDecayRate / velocity;
    ScrollMotion motion(Kind::Glide, startedAt, from, velocity, edge);
    if (remaining <= 0 || remaining >= 1) {
        return springBack(startedAt, from, velocity, edge); // already at or past the edge
    }
    // From 900 at 1001 points per second toward a maximum of 1000, remaining is 0.8, so the edge
    // is met after about 0.11 seconds at about 801 points per second.
    const double crossing = -std::log(remaining) / kDecayRate;
    const double speed = velocity * remaining;
    motion.handover_ = Handover{startedAt + crossing, speed};
    motion.endsAt_ = startedAt + crossing + kBounce.settlingTime(0, speed, kRestDistance);
    return motion;
}

ScrollMotion ScrollMotion::glideTo(double startedAt, double from, double target) {
    // A glide rests at from + velocity / kDecayRate, so this starting speed is the one that makes
    // it rest on the target.
    return ScrollMotion(Kind::Glide, startedAt, from, (target - from) * kDecayRate, target);
}

ScrollMotion ScrollMotion::springBack(double startedAt, double from, double velocity, double to) {
    return ScrollMotion(Kind::Spring, startedAt, from, velocity, to);
}

ScrollMotion ScrollMotion::animate(double startedAt, double from, double to) {
    return ScrollMotion(Kind::Curve, startedAt, from, 0, to);
}

ScrollMotion ScrollMotion::step(double startedAt, double from, double to) {
    return ScrollMotion(Kind::Step, startedAt, from, 0, to);
}

double ScrollMotion::velocity(double time) const {
    // A central difference over one millisecond each way serves every kind, including a glide
    // after its handover, without a formula for each.
    constexpr double kStep = 1.0 / 1000;
    return (position(time + kStep) - position(time - kStep)) / (2 * kStep);
}

double ScrollMotion::position(double time) const {
    // From the end time on the answer is exactly target_, which closes the last fraction of a
    // point that a decay only approaches.
    if (time >= endsAt_) {
        return target_;
    }
    const double elapsed = std::max(time - startedAt_, 0.0);
    switch (kind_) {
    case Kind::Glide:
        if (handover_ && time >= handover_->at) {
            return target_ + kBounce.displacementAt(0, handover_->velocity, time - handover_->at).position;
        }
        return from_ + velocity_ / kDecayRate * (1 - std::exp(-kDecayRate * elapsed));
    case Kind::Spring:
        return target_ + kBounce.displacementAt(from_ - target_, velocity_, elapsed).position;
    case Kind::Curve:
        return from_ + (target_ - from_) * animation::TimingCurve::easeInOut().progress(elapsed / kAnimationDuration);
    case Kind::Step:
        return from_ + (target_ - from_) * animation::TimingCurve::easeOut().progress(elapsed / kStepDuration);
    }
    return target_;
}

} // namespace tavrin::ui::collection
