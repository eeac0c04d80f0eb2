/*
 * Runs each reselection as one coroutine: an animated scroll, the awaited library refresh, then a
 * jump to the newest row and a log line. last_ filters out a repeated token, while refreshing_
 * names the run that owns the spinner; changed_ is called after it is set and after it is cleared.
 */
#include "ReselectRefresh.h"

#include "photos/TavrinPhotos.h"

#include <QCoreApplication>
#include <cmath>

namespace tavrin::gallery {

ReselectRefresh::ReselectRefresh(Scheduler& scheduler, std::function<photos::TavrinPhotos*()> photos,
                                 TileLocations& tiles, std::function<void()> changed)
    : photos_(std::move(photos)), tiles_(tiles), changed_(std::move(changed)),
      task_(scheduler, [this](std::optional<QUuid> token, CancellationToken cancel) {
          return refresh(token, std::move(cancel));
      }) {}

// Where the newest photo's tile settles, for whoever reads the log (the end-to-end tests among them).
void ReselectRefresh::logNewest() const {
    const photos::TavrinPhotos* photos = photos_();
    if (!photos || photos->assets().isEmpty()) {
        log_.info("reselected: no photo to show");
        return;
    }
    const QString& newest = photos->assets().identifiers().last();
    if (const auto frame = tiles_.settledFrame(newest)) {
        log_.info("reselected: newest photo {} at {} {} {} {}", newest, int(std::lround(frame->x())),
                  int(std::lround(frame->y())), int(std::lround(frame->width())),
                  int(std::lround(frame->height())));
    }
}

QString ReselectRefresh::label() {
    return QCoreApplication::translate("Gallery", "Refreshing Photos");
}

Task<> ReselectRefresh::refresh(std::optional<QUuid> token, CancellationToken cancel) {
    // Returns without touching refreshing_, so a cancelled run that still owns the spinner can
    // clear it itself.
    if (!token || token == last_) {
        co_return;
    }
    last_ = token;
    refreshing_ = token;
    changed_();
    // Taken before the first suspension: this object may be gone when the coroutine resumes, but
    // its local watch can still be asked.
    const Lifetime::Watch alive = lifetime_.watch();
    bool finished = false;
    tiles_.scrollToNewest(true);
    try {
        if (photos::TavrinPhotos* photos = photos_()) {
            auto refreshing = photos->refreshAndWait(cancel);
            co_await std::move(refreshing);
        }
        // Also reached when there is no library; cancellation skips it.
        finished = true;
    } catch (const CancellationError&) {
    }
    // Abandoned as this goes: nothing is left to tell.
    if (!alive.alive()) {
        co_return;
    }
    if (finished) {
        // The refresh may have added rows since the first scroll, so the newest row is sought
        // again.
        tiles_.scrollToNewest(false);
        logNewest();
    }
    // A newer token's spinner is left to it.
    if (refreshing_ == token) {
        refreshing_.reset();
        changed_();
    }
}

} // namespace tavrin::gallery
