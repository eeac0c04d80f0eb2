/*
 * Turns the card drag the link publishes, or the tab's own pull before there is one, into a single
 * playback, and starts a burst where a card is let go. Both kinds of pull meet in updatePlayback,
 * which starts, retargets or fades the run and then hands its end to the end task. That task
 * sleeps until then and empties the slot if the end has not moved, so code that changes the
 * playback must call refreshTasks afterwards.
 */
#include "surface/ClipboardSide.h"

#include "surface/BottomDrop.h"
#include "surface/SurfaceGeometry.h"
#include "surface/SurfaceLink.h"

namespace tavrin::surface {

ClipboardSide::ClipboardSide(Parts parts)
    : parts_(std::move(parts)), burst_(parts_.scheduler),
      endTask_(parts_.scheduler, [this](std::optional<double> end, CancellationToken token) {
          return removeAtEnd(end, std::move(token));
      }) {}

double ClipboardSide::now() const {
    return parts_.scheduler.clock().mediaTime();
}

void ClipboardSide::update(const std::optional<link::ClipboardDrag>& drag) {
    if (!parts_.link.clipboardTabVisible()) {
        return;
    }
    const bool toPhone = drag && drag->direction == link::ClipboardDirection::ToPhone;
    updatePlayback(drag ? drag->pull : 0.0, toPhone ? TavrinDirection::exit : TavrinDirection::entrance, drag);
    // A card let go: the edge no longer follows a finger.
    if (drag && drag->pull > kWideDeadBand && drag->releasedAt) {
        parts_.stopHaptics();
    }
}

void ClipboardSide::updatePlayback(double pull, TavrinDirection direction,
                                   const std::optional<link::ClipboardDrag>& drag) {
    if (!parts_.link.clipboardTabVisible()) {
        return;
    }
    const double t = now();
    if (isEngagedWide(pull)) {
        parts_.bottom.dropFadingRun();
        const std::optional<QUuid> id = drag ? std::optional(drag->id) : std::nullopt;
        // A placeholder run has no id, so the first drag with one starts a new run instead of
        // retargeting it. A fading run is replaced too, even for the same card.
        const bool sameRun = playback_ && playback_->id == id && playback_->playback.direction == direction &&
                             !playback_->playback.isFading();
        if (sameRun) {
            playback_->playback.retarget(pull, t);
        } else {
            playback_ = ClipboardPlayback{id, Playback(t, pull, direction), std::nullopt, std::nullopt};
        }
        playback_->releasedAt = drag ? drag->releasedAt : std::nullopt;
        // A run gets its receipt once; later confirmation times do not move it.
        if (!playback_->confirmation && drag && drag->confirmationAt) {
            // A confirmation time already past is moved up to now: 10.0 seen at t = 10.2 gives a
            // receipt from 10.2, so its beginning is not skipped.
            playback_->confirmation =
                TavrinConfirmation::greenReceipt(std::max(*drag->confirmationAt, t), std::nullopt);
        }
    } else if (playback_ && !playback_->confirmation) {
        // Only a run without a receipt fades here; a confirmed one stays as it is when the pull
        // drops.
        playback_->releasedAt.reset();
        playback_->playback.beginFade(t, Playback::kFadeDuration);
    }
    refreshTasks();
}

void ClipboardSide::trackPlaceholder(std::optional<double> pull) {
    // Once the link has a drag, a late placeholder pull must not replace its run with one that has
    // no id.
    if (parts_.link.clipboardDrag()) {
        return;
    }
    updatePlayback(pull.value_or(0.0), TavrinDirection::entrance, std::nullopt);
}

void ClipboardSide::release(QPointF origin) {
    // Stopped before the early return, so the haptics end even when no burst is shown.
    parts_.stopHaptics();
    if (parts_.reduceMotion() || !parts_.link.clipboardTabVisible()) {
        return;
    }
    burst_.start(now(), origin);
}

void ClipboardSide::tabVisibilityChanged(bool visible) {
    if (visible) {
        update(parts_.link.clipboardDrag());
    } else {
        clear();
    }
}

void ClipboardSide::clear() {
    playback_.reset();
    burst_.reset();
    refreshTasks();
}

std::optional<double> ClipboardSide::endsAt() const {
    return playback_ ? playback_->endsAt() : std::nullopt;
}

void ClipboardSide::refreshTasks() {
    endTask_.update(endsAt());
}

Task<> ClipboardSide::removeAtEnd(std::optional<double> end, CancellationToken token) {
    if (!end) {
        co_return;
    }
    if (co_await sleepUntilUnchanged(parts_.scheduler, *end, token, end, [this] { return endsAt(); })) {
        playback_.reset();
        refreshTasks();
    }
}

} // namespace tavrin::surface
