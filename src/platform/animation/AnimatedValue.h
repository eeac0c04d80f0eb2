#pragma once

#include "Animation.h"
#include "platform/runtime/Scheduler.h"

#include <functional>
#include <optional>
#include <vector>

namespace tavrin::animation {

// A number that moves toward its latest target. Its value is a pure function of media time: sample(t)
// gives the same answer whenever it is asked, so a view reads it on each frame and a test reads it at
// any moment. A new target takes over from where the value is at that moment, keeping its velocity for a
// spring. Completions run on the scheduler: when the move ends, or on the next turn when a later change
// replaces it (the caller re-checks its state, as for any late callback).
class AnimatedValue {
public:
    // Moves closer than this to the target count as arrived.
    static constexpr double kDefaultTolerance = 1e-3;

    explicit AnimatedValue(Scheduler& scheduler, double value = 0, double tolerance = kDefaultTolerance);
    // Its pending completion refers to it.
    AnimatedValue(const AnimatedValue&) = delete;
    AnimatedValue& operator=(const AnimatedValue&) = delete;

    // Sets a new target at the scheduler's media time; without an animation the value jumps to it.
    void set(double target, const std::optional<Animation>& animation, std::function<void()> completion = {});

    // Moves the value, and a change still running, by `delta` at once: the change carries on from its new
    // place, as a dragged thing follows the finger while the spring of its pick-up settles.
    void moveBy(double delta);

    double target() const { return target_; }
    MotionSample sample(double time) const;
    double value(double time) const { return sample(time).position; }
    // Media time at which the value reaches its target (at or before now when it is at rest).
    double endsAt() const { return startedAt_ + duration_; }
    bool isAnimating(double time) const { return time < endsAt(); }

private:
    Scheduler& scheduler_;
    double tolerance_;
    double from_;
    double target_;
    double velocity_ = 0;
    double startedAt_;
    double duration_ = 0;
    std::optional<Animation> animation_;
    std::function<void()> completion_;
    ScheduledWork completionRun_;
    // Completions of replaced moves, waiting for the next turn; they go with the value.
    std::vector<ScheduledWork> replacedCompletions_;
};

} // namespace tavrin::animation
