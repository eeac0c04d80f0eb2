/*
 * Keeps the state of one video's player. appear() asks file_ for a URL, the answer sets source_ or
 * failed_, and later calls from the view change playing_; changed() announces each new state.
 */
#include "VideoPlayer.h"

#include <algorithm>

namespace tavrin::preview {

void useFfmpegMediaBackend() {
    // A variable that is set but empty counts as unset.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) {
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    }
}

VideoPlayer::VideoPlayer(std::unique_ptr<VideoFile> file, QObject* parent) : QObject(parent), file_(std::move(file)) {}

QString VideoPlayer::failureText() { return QStringLiteral("Couldn’t load this video."); }

void VideoPlayer::appear() {
    // LocalVideoFile answers before request() returns, so changed() can fire inside appear().
    file_->request(showing_.guard([this](std::optional<QUrl> file) {
        if (file) {
            // failed_ may still be set from an earlier showing; failed() ignores it while there is
            // a source.
            source_ = *file;
            playing_ = true;
        } else {
            failed_ = true;
        }
        Q_EMIT changed();
    }));
}

void VideoPlayer::disappear() {
    // Renewed before cancel(), so an answer given during the cancelling is dropped too.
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

void VideoPlayer::togglePlaying() {
    if (!source_) {
        return;
    }
    playing_ = !playing_;
    Q_EMIT changed();
}

void VideoPlayer::ended() {
    if (playing_) {
        playing_ = false;
        Q_EMIT changed();
    }
}

QString VideoPlayer::timeText(qint64 milliseconds) {
    // Negative times count as 0 and part seconds are cut off: 3725900 ms is 3725 s, which gives 1
    // hour, 62 % 60 = 2 minutes and 5 seconds, "1:02:05".
    const qint64 total = std::max<qint64>(milliseconds, 0) / 1000;
    const qint64 hours = total / 3600;
    const auto twoDigits = [](qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    if (hours > 0) {
        return QStringLiteral("%1:%2:%3").arg(hours).arg(twoDigits(total / 60 % 60), twoDigits(total % 60));
    }
    return QStringLiteral("%1:%2").arg(total / 60).arg(twoDigits(total % 60));
}

} // namespace tavrin::preview
