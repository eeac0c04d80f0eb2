#include "VideoPlayer.h"

namespace tavrin::preview {

void useFfmpegMediaBackend() {
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) {
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    }
}

VideoPlayer::VideoPlayer(std::unique_ptr<VideoFile> file, QObject* parent) : QObject(parent), file_(std::move(file)) {}

QString VideoPlayer::failureText() { return QStringLiteral("Couldn’t load this video."); }

void VideoPlayer::appear() {
    file_->request(showing_.guard([this](std::optional<QUrl> file) {
        if (file) {
            source_ = *file;
            playing_ = true;
        } else {
            failed_ = true;
        }
        Q_EMIT changed();
    }));
}

void VideoPlayer::disappear() {
    showing_.renew();
    file_->cancel();
    if (playing_) {
        playing_ = false;
        Q_EMIT changed();
    }
}

void VideoPlayer::playbackFailed() {
    // A file that cannot be played is the same as none: the failure shows, nothing hangs.
    source_.reset();
    playing_ = false;
    failed_ = true;
    Q_EMIT changed();
}

} // namespace tavrin::preview
