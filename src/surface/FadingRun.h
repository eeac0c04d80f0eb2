#pragma once

#include "platform/runtime/KeyedTask.h"
#include "surface/EffectComposition.h"
#include "surface/Playback.h"

#include <functional>
#include <optional>
#include <utility>

namespace tavrin::surface {

// One slot of a light run that empties itself once the run's fade has played its full length: a task
// keyed on the fade's end sleeps until then and clears the slot only if that end is still the same, so
// a run revived or replaced meanwhile stays. Main thread only.
class FadingRun {
public:
    // `removed` is told after the task emptied the slot.
    explicit FadingRun(Scheduler& scheduler, std::function<void()> removed = {});
    FadingRun(const FadingRun&) = delete;
    FadingRun& operator=(const FadingRun&) = delete;

    const std::optional<Playback>& get() const { return run_; }
    bool has_value() const { return run_.has_value(); }
    const Playback* operator->() const { return &*run_; }

    // Every change goes through here, so the clean-up follows the run's fade.
    template <class Edit> void edit(Edit&& change) {
        std::forward<Edit>(change)(run_);
        refresh();
    }
    void reset() { edit([](std::optional<Playback>& run) { run.reset(); }); }

    // When the task will empty the slot; none while the run is absent or not fading.
    std::optional<double> fadeEnd() const;

private:
    void refresh();
    Task<> removeAtFadeEnd(std::optional<double> end, CancellationToken token);

    Scheduler& scheduler_;
    std::function<void()> removed_;
    std::optional<Playback> run_;
    KeyedTask<std::optional<double>> task_;
};

// The flash of a send or of a clipboard card: it lasts 0.43 s from the turn after it began, and a newer
// burst restarts that time. Main thread only.
class ExpiringBurst {
public:
    static constexpr double kLifetime = 0.43;

    explicit ExpiringBurst(Scheduler& scheduler);
    ExpiringBurst(const ExpiringBurst&) = delete;
    ExpiringBurst& operator=(const ExpiringBurst&) = delete;

    const std::optional<LightBurst>& get() const { return burst_; }
    void start(double at, QPointF origin);
    void reset();

private:
    std::optional<double> startedAt() const;
    Task<> removeLater(std::optional<double> startedAt, CancellationToken token);

    Scheduler& scheduler_;
    std::optional<LightBurst> burst_;
    KeyedTask<std::optional<double>> task_;
};

} // namespace tavrin::surface
