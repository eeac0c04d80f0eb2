/*
 * Runs the bottom light from the first pull to the end of its fade or burn release. track() opens,
 * moves or fades the playback, and release() puts a release on top of it, which then takes over
 * visibility and deadline. Changes to the run or the embers are followed by refreshTasks(), which
 * derives the keys of two timed tasks from that state. Those tasks clear the run and the embers
 * when their time comes.
 */
#include "BottomDrop.h"

#include "surface/Easing.h"
#include "surface/SurfaceGeometry.h"

namespace tavrin::surface {

namespace {

constexpr double kFrame = 1.0 / 30.0;

} // namespace

// For a file of duration 1.0 the light is full until 0.58 and gone at 1.0. For a photo of 0.38 it
// starts to fade at 0.23 × 0.38, about 0.09 seconds in.
float releaseVisibility(const BottomRelease& release, double t) {
    const double s = release.startedAt;
    const double d = release.duration;
    if (release.isFile) {
        return 1.0F - smoothstep((t - s - 0.58 * d) / (0.42 * d));
    }
    return smoothstep((s + d - t) / (0.77 * d));
}

BottomDrop::BottomDrop(Scheduler& scheduler, std::function<Conditions()> conditions,
                       std::function<void()> stopHaptics, FeedbackCounter& dropImpact)
    : scheduler_(scheduler), conditions_(std::move(conditions)), stopHaptics_(std::move(stopHaptics)),
      dropImpact_(dropImpact),
      bottomTask_(scheduler, [this](std::optional<double> key, CancellationToken token) { return finishBottom(key, token); }),
      embersTask_(scheduler, [this](std::optional<double> key, CancellationToken token) { return clearEmbers(key, token); }) {}

void BottomDrop::track(std::optional<double> pull) {
    // While a release plays, the pull is ignored, so a drag cannot disturb the run that the
    // release still owns.
    if (!conditions_().tabReady || run_.release) {
        return;
    }
    const double now = scheduler_.clock().mediaTime();
    auto& playback = run_.playback;
    // A pull too small to engage is treated like no pull at all and starts the fade. A fade under
    // way is left alone, because beginning it again would push its end back.
    if (pull && isEngaged(*pull)) {
        // A fading run is not revived: a new one opens from zero.
        if (!playback || playback->isFading()) {
            playback.emplace(now, *pull, TavrinDirection::entrance);
        } else {
            playback->retarget(*pull, now);
        }
    } else if (playback && !playback->isFading()) {
        if (!conditions_().fileHeld) {
            stopHaptics_();
        }
        playback->beginFade(now, Playback::kFadeDuration);
    }
    refreshTasks();
}

void BottomDrop::release(QPointF origin, bool isFile, std::function<void(bool played)> completion) {
    const Conditions conditions = conditions_();
    // A release needs a playback to burn, so letting go without an earlier engaged pull is
    // refused. The completion is then called before this returns.
    if (!conditions.tabReady || !conditions.sceneActive || run_.release || !run_.playback) {
        completion(false);
        return;
    }
    stopHaptics_();
    const double now = scheduler_.clock().mediaTime();
    // Reduced motion comes first: a file then takes 0.24 seconds instead of 1.0, and leaves no
    // embers.
    const double duration = conditions.reduceMotion ? kReducedRelease : isFile ? kFileRelease : kPhotoRelease;
    run_.release = BottomRelease{now, origin, duration, isFile, std::move(completion)};
    if (isFile && !conditions.reduceMotion) {
        embers_ = LightBurst{now, origin};
    }
    dropImpact_.increment();
    refreshTasks();
}

void BottomDrop::endForSideDrag() {
    if (run_.release) {
        return;
    }
    run_.playback.reset();
    refreshTasks();
}

// Clears only the run; embers that are already glowing keep their own lifetime.
void BottomDrop::interrupt() {
    run_.clear(false);
    refreshTasks();
}

void BottomDrop::interruptFileRelease() {
    if (run_.release && run_.release->isFile) {
        interrupt();
    }
}

void BottomDrop::dropFadingRun() {
    if (!run_.release && run_.playback && run_.playback->isFading()) {
        run_.playback.reset();
        refreshTasks();
    }
}

void BottomDrop::clearEmbers() {
    embers_.reset();
    refreshTasks();
}

float BottomDrop::visibility(double t) const {
    if (run_.release) {
        return releaseVisibility(*run_.release, t);
    }
    return run_.playback ? run_.playback->visibility(t) : 0.0F;
}

// A release outranks a fade. Started at 10, a file's ends at 11.0 and a photo's at about 10.41,
// one frame after its 0.38 seconds.
std::optional<double> BottomDrop::deadline() const {
    if (const auto& release = run_.release) {
        return release->startedAt + release->duration + (release->isFile ? 0.0 : kFrame);
    }
    if (run_.playback && run_.playback->fade) {
        return run_.playback->fade->start + run_.playback->fade->duration;
    }
    return std::nullopt;
}

// Has to follow each change of run_ or embers_, since both keys are computed from them here.
void BottomDrop::refreshTasks() {
    bottomTask_.update(deadline());
    embersTask_.update(embers_ ? std::optional<double>(embers_->startedAt) : std::nullopt);
}

Task<> BottomDrop::finishBottom(std::optional<double> key, CancellationToken token) {
    if (!key) {
        co_return;
    }
    const bool unchanged = co_await sleepUntilUnchanged(scheduler_, *key, token, key, [this] { return deadline(); });
    // The deadline moved or the wait was cancelled, so this task no longer speaks for the current
    // run.
    if (!unchanged) {
        co_return;
    }
    // Read after the wait, because the completion reports whether the scene and tab were ready at
    // the end, not at the start.
    const Conditions conditions = conditions_();
    run_.clear(conditions.sceneActive && conditions.tabReady);
    refreshTasks();
}

Task<> BottomDrop::clearEmbers(std::optional<double> startedAt, CancellationToken token) {
    if (!startedAt) {
        co_return;
    }
    auto current = [this] { return embers_ ? std::optional<double>(embers_->startedAt) : std::nullopt; };
    // The key is the burst's start, not its end: a burst from 10 is cleared at 17.7. A newer burst
    // has another start, so an old wait cannot remove it.
    if (co_await sleepUntilUnchanged(scheduler_, *startedAt + kEmbersLifetime, token, startedAt, current)) {
        embers_.reset();
        refreshTasks();
    }
}

} // namespace tavrin::surface
