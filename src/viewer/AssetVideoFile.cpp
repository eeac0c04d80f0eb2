/*
 * Asks the item source for one video's file and holds at most one request, released by the next
 * request or on destruction.
 */
#include "AssetVideoFile.h"

namespace tavrin::viewer {

AssetVideoFile::~AssetVideoFile() {
    if (request_) {
        items_.release(*request_);
    }
}

void AssetVideoFile::request(std::function<void(std::optional<QUrl>)> done) {
    if (!asset_) {
        done(std::nullopt);
        return;
    }
    if (request_) {
        items_.release(*request_);
    }
    request_ = items_.requestPlayerItem(asset_, std::move(done));
}

void AssetVideoFile::cancel() {
    // The id is kept after cancelling, so the request still gets its release later.
    if (request_) {
        items_.cancel(*request_);
    }
}

} // namespace tavrin::viewer
