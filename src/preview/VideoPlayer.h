#pragma once

#include "platform/runtime/Lifetime.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace tavrin::preview {

// Before the application object: Qt Multimedia plays through its FFmpeg backend (the libraries the
// thumbnails decode videos with), unless QT_MEDIA_BACKEND names another. Its default on Linux, the
// GStreamer backend, crashes as it makes a player where GStreamer's playback plugins are missing.
void useFfmpegMediaBackend();

// Where one video's playable file comes from. The answer may come at once or later, on the main thread;
// a cancelled request may still answer.
class VideoFile {
public:
    virtual ~VideoFile() = default;
    // Asks for the file to play; `done` gets none when the video cannot be read.
    virtual void request(std::function<void(std::optional<QUrl> file)> done) = 0;
    // Gives up the request running, if any.
    virtual void cancel() = 0;
};

// A video file on this device, played where it lies. Whoever shows it keeps it readable meanwhile.
class LocalVideoFile final : public VideoFile {
public:
    explicit LocalVideoFile(QString path) : path_(std::move(path)) {}
    void request(std::function<void(std::optional<QUrl>)> done) override { done(QUrl::fromLocalFile(path_)); }
    void cancel() override {}

private:
    QString path_;
};

// The full-screen player of one video: a spinner while the video's file is asked for, then the video
// playing at once, or "Couldn’t load this video." when there is none or it cannot be played. Each
// showing asks again; leaving the screen cancels the request, drops any answer still on its way and
// pauses playback. VideoPlayerSheet draws it. Main thread.
class VideoPlayer final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QUrl source READ source NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    // The player should play; false pauses it.
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(QString failureText READ failureText CONSTANT)

public:
    explicit VideoPlayer(std::unique_ptr<VideoFile> file, QObject* parent = nullptr);

    Q_INVOKABLE void appear();
    Q_INVOKABLE void disappear();
    // The media player could not play the file.
    Q_INVOKABLE void playbackFailed();
    // The play and pause button: a video that ended plays again from its start.
    Q_INVOKABLE void togglePlaying();
    // The media player played the video to its end.
    Q_INVOKABLE void ended();
    // A time of the video as its timeline shows it: "0:07", "12:30", "1:02:03".
    Q_INVOKABLE static QString timeText(qint64 milliseconds);

    QUrl source() const { return source_.value_or(QUrl()); }
    bool hasPlayer() const { return source_.has_value(); }
    bool failed() const { return failed_ && !source_; }
    bool playing() const { return playing_; }
    static QString failureText();

Q_SIGNALS:
    void changed();

private:
    std::unique_ptr<VideoFile> file_;
    std::optional<QUrl> source_;
    bool failed_ = false;
    bool playing_ = false;
    // Answers that arrive after this player is gone, or after the showing that asked ended, are dropped.
    Lifetime showing_;
};

} // namespace tavrin::preview
