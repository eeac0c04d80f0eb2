/*
 * Runs one timed light effect per cue. show() stores the cue, schedules its end and wakes the
 * frame clock; onFrame then feeds frames computed from the time since the cue's start. Both paths
 * ask activeCue(), so once the end is recorded in finishedCue_ the feed gets idle frames and the
 * clock is let go.
 */
#include "surface/ui/RecoveryPlume.h"

#include <algorithm>

namespace tavrin::surface {

RecoveryPlume::RecoveryPlume(animation::FrameClock& frames, Scheduler& scheduler, QObject* parent)
    : QObject(parent), scheduler_(scheduler) {
    frames_ = frames.subscribe(animation::FrameClock::kSixtyHertz, [this](double now) { return onFrame(now); });
}

std::optional<TavrinRecoveryCue> RecoveryPlume::activeCue() const {
    // A cue made under reduced motion never shows, and a finished one never again.
    if (!cue_ || cue_->reduceMotion || cue_ == finishedCue_) {
        return std::nullopt;
    }
    return cue_;
}

void RecoveryPlume::show(std::optional<TavrinRecoveryCue> cue, double width, double bottomInset) {
    const bool areaMoved = bottomInset != bottomInset_;
    width_ = width;
    bottomInset_ = bottomInset;
    if (areaMoved) {
        Q_EMIT areaChanged();
    }
    // The same cue does not restart, but the width and inset stored above still reach a running
    // plume with its next frame.
    if (cue == cue_) {
        return;
    }
    cue_ = cue;
    // The previous cue's pending completion must not fire during the new one.
    completion_.cancel();
    const auto active = activeCue();
    if (!active) {
        feed_.show(frameAt(scheduler_.clock().mediaTime()));
        return;
    }
    // A cue that started 1 s ago has 0.42 s left; one already past its end gets 0, not a negative
    // delay.
    const double remaining = std::max(0.0, active->startedAt + kDuration - scheduler_.clock().mediaTime());
    completion_ = scheduler_.after(remaining, [this, done = *active] {
        // Marking the cue first makes activeCue() empty, so the frame fed next is the idle one
        // that clears the light.
        finishedCue_ = done;
        feed_.show(frameAt(scheduler_.clock().mediaTime()));
    });
    frames_.wake();
}

EffectFrame RecoveryPlume::frameAt(double now) const {
    EffectFrame frame = idleEffectFrame();
    const auto active = activeCue();
    if (!active) {
        return frame;
    }
    const double progress = (now - active->startedAt) / kDuration;
    // A cue that starts in the future, or has just run out, yields the idle frame; 0.71 s after
    // the start the progress is 0.5.
    if (progress > 0 && progress < 1) {
        frame.geometry = {float(areaHeight()), float(width_), float(liftHeight()), 1};
        frame.motion = {float(progress), 0, 0, 0};
    }
    return frame;
}

bool RecoveryPlume::onFrame(double now) {
    feed_.show(frameAt(now));
    // Stays true for a cue that has not started yet, so frames keep coming until its completion
    // runs.
    return activeCue().has_value();
}

} // namespace tavrin::surface
