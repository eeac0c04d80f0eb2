/*
 * Carries a run of light through opening, fading and reopening without a jump in visibility. The
 * free functions decide whether an event creates, replaces, retargets or fades the optional run;
 * the Playback methods then carry the present visibility over into the next phase. A fade and a
 * reopening are never both set by these methods.
 */
#include "surface/Playback.h"

#include "surface/Easing.h"

#include <algorithm>

namespace tavrin::surface {

Playback::Playback(double start, double target, TavrinDirection runDirection)
    : startedAt(start), direction(runDirection), pull{start, 0, 0, target} {
    gradient.update(target, start);
}

float Playback::visibility(double t) const {
    if (fade) {
        return fadeVisibility * (1.0F - smoothstep((t - fade->start) / fade->duration));
    }
    if (reopening) {
        const float v = reopening->visibility;
        // Rises from the visibility held at reopening: from 0.4, with smoothstep at 0.5, it gives
        // 0.7.
        return v + (1.0F - v) * smoothstep((t - reopening->time) / kReopenDuration);
    }
    return 1.0F;
}

void Playback::retarget(double target, double t) {
    if (fade) {
        // Reads the visibility while the fade is still set; after the reset it would be 1 and the
        // light would jump.
        reopening = Reopening{t, visibility(t)};
        fade.reset();
    }
    if (pull.target != target) {
        pull.retarget(target, t);
    }
    gradient.update(target, t);
}

void Playback::beginFade(double t, double duration) {
    if (fade) {
        return;
    }
    // Must come before fade is set, as visibility() would then use the new fade. A repeated call
    // returns above, so it cannot restart the countdown.
    fadeVisibility = visibility(t);
    fade = Fade{t, duration};
    reopening.reset();
    gradient.update(0, t);
}

std::optional<double> ClipboardPlayback::endsAt() const {
    if (confirmation) {
        return confirmation->closeEnd();
    }
    if (playback.fade) {
        return playback.fade->start + playback.fade->duration;
    }
    return std::nullopt;
}

void updateSidePlayback(std::optional<Playback>& run, double pull, double t) {
    if (!run) {
        run.emplace(t, pull, TavrinDirection::entrance);
    } else {
        run->retarget(pull, t);
    }
}

void fadeSidePlayback(std::optional<Playback>& run, double now) {
    if (run) {
        run->beginFade(now, Playback::kFadeDuration);
    }
}

void updateIncomingPlayback(std::optional<Playback>& run, std::optional<double> pull, bool canFade, double now) {
    if (!pull) {
        if (canFade && run) {
            run->beginFade(now, Playback::kFadeDuration);
        }
        return;
    }
    // A fading run is replaced here, whereas updateSidePlayback() reopens it.
    if (!run || run->isFading()) {
        run.emplace(now, *pull, TavrinDirection::exit);
    } else {
        run->retarget(*pull, now);
    }
}

void updateTrialPlayback(std::optional<Playback>& run, double pull, TavrinDirection direction, double now) {
    if (!run || run->direction != direction || run->isFading()) {
        run.emplace(now, pull, direction);
    } else {
        run->retarget(pull, now);
    }
}

void BottomRun::clear(bool finished) {
    // The release is taken out and the state cleared before the completion runs, so the completion
    // already finds the run empty. Moving from an optional leaves it engaged, hence the explicit
    // reset.
    std::optional<BottomRelease> taken = std::move(release);
    playback.reset();
    release.reset();
    if (taken && taken->completion) {
        taken->completion(finished);
    }
}

} // namespace tavrin::surface
