/*
 * Takes one video from file request to playback, with a single signal announcing the source,
 * playing and failure state together. A generation token ties each answer to the showing that
 * asked for it.
 */
#include "GalleryVideoPlayer.h"

namespace tavrin::viewer {

GalleryVideoPlayer::GalleryVideoPlayer(VideoItemSource& items, photostore::AssetRef asset, QObject* parent)
    : QObject(parent), items_(items), asset_(std::move(asset)) {}

QString GalleryVideoPlayer::failureText() { return QStringLiteral("Couldn’t load this video."); }

void GalleryVideoPlayer::appear() {
    if (!asset_) {
        failed_ = true;
        Q_EMIT changed();
        return;
    }
    const QUuid token = generation_;
    std::weak_ptr<bool> alive = alive_;
    request_ = items_.requestPlayerItem(asset_, [this, alive, token](std::optional<QUrl> file) {
        // The weak pointer is tested first, because comparing the token reads a member that is
        // gone once the player is destroyed.
        if (alive.expired() || token != generation_) {
            return;
        }
        if (file) {
            source_ = *file;
            playing_ = true;
        } else {
            failed_ = true;
        }
        Q_EMIT changed();
    });
}

void GalleryVideoPlayer::disappear() {
    // Renewed before cancelling, since a cancelled request may still answer and must then find its
    // token outdated.
    generation_ = QUuid::createUuid();
    if (request_) {
        items_.cancel(*request_);
    }
    if (playing_) {
        playing_ = false;
        Q_EMIT changed();
    }
}

// The source has to be cleared for the failure to show, because failed() stays false while one is
// set.
void GalleryVideoPlayer::playbackFailed() {
    // A file that cannot be played is the same as none: the failure shows, nothing hangs.
    source_.reset();
    playing_ = false;
    failed_ = true;
    Q_EMIT changed();
}

} // namespace tavrin::viewer
