/*
 * Empties a slot by timer: a run's when its fade ends, a burst's after a fixed lifetime. Each slot
 * has a task keyed on a time read from its contents, and each change hands the task the new key. A
 * task that wakes clears the slot only if its key still holds, so an old sleeper cannot remove
 * newer contents.
 */
#include "surface/FadingRun.h"

namespace tavrin::surface {

FadingRun::FadingRun(Scheduler& scheduler, std::function<void()> removed)
    : scheduler_(scheduler), removed_(std::move(removed)),
      task_(scheduler, [this](std::optional<double> end, CancellationToken token) {
          return removeAtFadeEnd(end, std::move(token));
      }) {}

std::optional<double> FadingRun::fadeEnd() const {
    if (!run_ || !run_->fade) {
        return std::nullopt;
    }
    return run_->fade->start + run_->fade->duration;
}

void FadingRun::refresh() {
    task_.update(fadeEnd());
}

Task<> FadingRun::removeAtFadeEnd(std::optional<double> end, CancellationToken token) {
    if (!end) {
        co_return;
    }
    if (!co_await sleepUntilUnchanged(scheduler_, *end, token, end, [this] { return fadeEnd(); })) {
        co_return;
    }
    // The slot is emptied and the task updated before the callback, which therefore finds no run
    // and can start another.
    run_.reset();
    refresh();
    if (removed_) {
        removed_();
    }
}

ExpiringBurst::ExpiringBurst(Scheduler& scheduler)
    : scheduler_(scheduler), task_(scheduler, [this](std::optional<double> startedAt, CancellationToken token) {
          return removeLater(startedAt, std::move(token));
      }) {}

std::optional<double> ExpiringBurst::startedAt() const {
    return burst_ ? std::optional(burst_->startedAt) : std::nullopt;
}

void ExpiringBurst::start(double at, QPointF origin) {
    burst_ = LightBurst{at, origin};
    task_.update(startedAt());
}

void ExpiringBurst::reset() {
    burst_.reset();
    task_.update(std::nullopt);
}

Task<> ExpiringBurst::removeLater(std::optional<double> started, CancellationToken token) {
    if (!started) {
        co_return;
    }
    // Counted from when the task runs, not from the burst's start, which serves only as the key.
    const double deadline = scheduler_.clock().mediaTime() + kLifetime;
    if (co_await sleepUntilUnchanged(scheduler_, deadline, token, started, [this] { return startedAt(); })) {
        reset();
    }
}

} // namespace tavrin::surface
