#pragma once

#include "platform/photostore/Asset.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

namespace tavrin::viewer {

// Where a video's playable file comes from: the library hands out a file of the video (fetching it
// first when it has to). The answer comes later, on the main thread; a cancelled request may still
// answer.
class VideoItemSource {
public:
    using RequestId = int;
    virtual ~VideoItemSource() = default;
    // The file to play, none when the video cannot be read.
    virtual RequestId requestPlayerItem(const photostore::AssetRef& asset,
                                        std::function<void(std::optional<QUrl> file)> done) = 0;
    virtual void cancel(RequestId id) = 0;
};

// The full-screen player of a viewer's video: a spinner while the video's file is asked for, then the
// video playing at once, or "Couldn’t load this video." when there is none or it cannot be played.
// Each showing asks again; leaving the screen cancels the request, drops any answer still on its way
// and pauses playback. Main thread.
class GalleryVideoPlayer final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the viewer")
    Q_PROPERTY(QUrl source READ source NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    // The player should play; false pauses it.
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(QString failureText READ failureText CONSTANT)

public:
    GalleryVideoPlayer(VideoItemSource& items, photostore::AssetRef asset, QObject* parent = nullptr);

    Q_INVOKABLE void appear();
    Q_INVOKABLE void disappear();
    // The media player could not play the file.
    Q_INVOKABLE void playbackFailed();

    QUrl source() const { return source_.value_or(QUrl()); }
    bool hasPlayer() const { return source_.has_value(); }
    bool failed() const { return failed_ && !source_; }
    bool playing() const { return playing_; }
    static QString failureText();

Q_SIGNALS:
    void changed();

private:
    VideoItemSource& items_;
    photostore::AssetRef asset_;
    std::optional<QUrl> source_;
    std::optional<VideoItemSource::RequestId> request_;
    QUuid generation_ = QUuid::createUuid();
    bool failed_ = false;
    bool playing_ = false;
    // Answers that arrive after this player is gone are dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace tavrin::viewer
