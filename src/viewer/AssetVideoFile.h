#pragma once

#include "platform/photostore/Asset.h"
#include "preview/VideoPlayer.h"

#include <QUrl>
#include <functional>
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
    // The request's file is no longer played: whatever was made for it may go.
    virtual void release(RequestId id) = 0;
};

// The playable file of one photo-store video, for the shared video player; no asset reads as none. The
// file is released when the player lets this go.
class AssetVideoFile final : public preview::VideoFile {
public:
    AssetVideoFile(VideoItemSource& items, photostore::AssetRef asset) : items_(items), asset_(std::move(asset)) {}
    ~AssetVideoFile() override;
    AssetVideoFile(const AssetVideoFile&) = delete;
    AssetVideoFile& operator=(const AssetVideoFile&) = delete;

    void request(std::function<void(std::optional<QUrl>)> done) override;
    void cancel() override;

private:
    VideoItemSource& items_;
    photostore::AssetRef asset_;
    std::optional<VideoItemSource::RequestId> request_;
};

} // namespace tavrin::viewer
