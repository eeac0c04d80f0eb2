#pragma once

#include "Spring.h"
#include "TimingCurve.h"

#include <optional>
#include <variant>

namespace tavrin::animation {

// How a value moves to a new target: a spring, or a timing curve over a fixed duration. An
// animation-free change is the absence of an animation (std::nullopt), which sets the value at once.
class Animation {
public:
    static Animation spring(double response, double dampingFraction) {
        return Animation(Spring(response, dampingFraction));
    }
    static Animation timingCurve(TimingCurve curve, double duration) { return Animation(Timed{curve, duration}); }
    static Animation linear(double duration) { return timingCurve(TimingCurve::linear(), duration); }
    static Animation easeIn(double duration) { return timingCurve(TimingCurve::easeIn(), duration); }
    static Animation easeOut(double duration) { return timingCurve(TimingCurve::easeOut(), duration); }
    static Animation easeInOut(double duration) { return timingCurve(TimingCurve::easeInOut(), duration); }

    // Where a move from `from` to `to` started with `velocity` is, `elapsed` seconds in. A spring carries
    // the velocity on; a timing curve starts from rest.
    MotionSample sample(double from, double to, double velocity, double elapsed) const;
    // Seconds until the move is over: a curve's duration, or the time a spring settles within
    // `tolerance` of its target.
    double duration(double from, double to, double velocity, double tolerance) const;

    bool isSpring() const { return std::holds_alternative<Spring>(kind_); }

private:
    struct Timed {
        TimingCurve curve;
        double duration;
    };
    explicit Animation(std::variant<Spring, Timed> kind) : kind_(kind) {}

    std::variant<Spring, Timed> kind_;
};

} // namespace tavrin::animation
