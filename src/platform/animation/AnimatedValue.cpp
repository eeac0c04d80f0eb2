/*
 * Stores a move as its start position, velocity, start time and duration, and computes the value
 * from these on demand. set() samples the running move and starts the next one from that sample.
 * Completions go through the scheduler.
 */
#include "AnimatedValue.h"

#include <utility>
#include <vector>

namespace tavrin::animation {

AnimatedValue::AnimatedValue(Scheduler& scheduler, double value, double tolerance)
    : scheduler_(scheduler), tolerance_(tolerance), from_(value), target_(value),
      startedAt_(scheduler.clock().mediaTime()) {}

MotionSample AnimatedValue::sample(double time) const {
    if (!animation_ || time >= endsAt()) {
        return {target_, 0};
    }
    if (time <= startedAt_) {
        return {from_, velocity_}; // exactly where the change found it, and before: no guess at the past
    }
    return animation_->sample(from_, target_, velocity_, time - startedAt_);
}

void AnimatedValue::set(double target, const std::optional<Animation>& animation, std::function<void()> completion) {
    const double now = scheduler_.clock().mediaTime();
    // Must come before the writes below, as sample() reads the fields they replace.
    const MotionSample current = sample(now);
    completionRun_.cancel();
    if (completion_) {
        // The replaced move is over: its completion runs on the next turn, never inside this call.
        std::erase_if(replacedCompletions_, [](const ScheduledWork& run) { return !run.isScheduled(); });
        replacedCompletions_.push_back(scheduler_.after(0, std::exchange(completion_, {})));
    }
    from_ = current.position;
    velocity_ = current.velocity;
    target_ = target;
    startedAt_ = now;
    animation_ = animation;
    duration_ = animation ? animation->duration(from_, target_, velocity_, tolerance_) : 0.0;
    if (completion) {
        completion_ = std::move(completion);
        // Emptied before the call, so if done() calls set(), this completion is not queued again
        // as a replaced one.
        completionRun_ = scheduler_.after(duration_, [this] {
            if (auto done = std::exchange(completion_, {})) {
                done();
            }
        });
    }
}

void AnimatedValue::moveBy(double delta) {
    // Shifting both ends equally keeps their distance, so duration_ and velocity_ still hold: a
    // move from 0 to 10 shifted by 5 runs from 5 to 15.
    from_ += delta;
    target_ += delta;
}

} // namespace tavrin::animation
