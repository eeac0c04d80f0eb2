#pragma once

#include "AssetVideoFile.h"
#include "photos/ResourceReader.h"
#include "photos/ScratchFolder.h"
#include "platform/runtime/Async.h"
#include "platform/runtime/SerialExecutor.h"

#include <map>
#include <memory>

namespace tavrin::viewer {

// Videos from the photo store: a video's original is copied into a scratch folder of its own, piece by
// piece on a disk worker, and played from there; the copy goes when its request is released, when the
// next video is asked for or when this source goes. Main thread.
class StoreVideoItems final : public VideoItemSource {
public:
    // `store` gives the photo store, null while it opens; copies go under `temporaryFolder`.
    StoreVideoItems(std::function<photostore::PhotoStore*()> store, QString temporaryFolder);
    ~StoreVideoItems() override;

    RequestId requestPlayerItem(const photostore::AssetRef& asset,
                                std::function<void(std::optional<QUrl> file)> done) override;
    void cancel(RequestId id) override;
    void release(RequestId id) override;

private:
    Task<> copy(RequestId id, photostore::AssetResource resource, std::function<void(std::optional<QUrl>)> done,
                CancellationToken token);

    std::function<photostore::PhotoStore*()> store_;
    QString temporaryFolder_;
    SerialExecutor disk_{"viewer-video-copies"};
    std::unique_ptr<photos::StoreResourceReader> reader_;
    std::unique_ptr<photos::ScratchFolder> folder_;
    RequestId folderFor_ = 0; // the request the copy in `folder_` was made for
    std::map<RequestId, CancellationSource> running_;
    RequestId last_ = 0;
    CancellationSource alive_;
};

} // namespace tavrin::viewer
