#pragma once

#include "platform/animation/Spring.h"

#include <optional>

namespace tavrin::ui::collection {

// One motion of a scroll view's vertical content offset that runs without a finger: the glide after a
// fling, the spring back from beyond an edge, or an animated change of offset. Its position is a pure
// function of media time, so a frame and a test read the same value at the same moment.
class ScrollMotion {
public:
    // The glide loses speed by this factor per second (a per-millisecond rate of 0.998).
    static constexpr double kDecayRate = 2.002;
    // A glide ends when less than this distance is left to go.
    static constexpr double kRestDistance = 0.25;
    // Duration of an animated change of offset.
    static constexpr double kAnimationDuration = 0.3;

    // A fling released at `from` with `velocity` (points per second, positive toward larger offsets),
    // gliding to rest within minimum...maximum. With `bounces` a glide that would pass an edge springs
    // back onto it from where it crosses; without, it stops at the edge.
    static ScrollMotion glide(double startedAt, double from, double velocity, double minimum, double maximum,
                              bool bounces);
    // A glide that comes to rest exactly on `target`.
    static ScrollMotion glideTo(double startedAt, double from, double target);
    // A spring from `from` (moving at `velocity`) onto the edge `to`.
    static ScrollMotion springBack(double startedAt, double from, double velocity, double to);
    // An ease-in-out move over kAnimationDuration.
    static ScrollMotion animate(double startedAt, double from, double to);
    // A wheel's step: an ease-out move over kStepDuration, so steps in a row flow into each other.
    static constexpr double kStepDuration = 0.2;
    static ScrollMotion step(double startedAt, double from, double to);

    // Where a glide from `from` at `velocity` comes to rest, edges aside.
    static double restingPoint(double from, double velocity) { return from + velocity / kDecayRate; }

    double position(double time) const;
    // Points per second at `time`, from the motion's own positions.
    double velocity(double time) const;
    double endsAt() const { return endsAt_; }
    bool isFinished(double time) const { return time >= endsAt_; }
    double target() const { return target_; }

private:
    enum class Kind { Glide, Spring, Curve, Step };
    ScrollMotion(Kind kind, double startedAt, double from, double velocity, double target);

    Kind kind_;
    double startedAt_;
    double from_;
    double velocity_;
    double target_;
    double endsAt_;
    // A glide that reaches an edge hands over to a spring there.
    struct Handover {
        double at;
        double velocity;
    };
    std::optional<Handover> handover_;
};

} // namespace tavrin::ui::collection
