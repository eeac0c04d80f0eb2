#include "AssetVideoFile.h"

namespace tavrin::viewer {

void AssetVideoFile::request(std::function<void(std::optional<QUrl>)> done) {
    if (!asset_) {
        done(std::nullopt);
        return;
    }
    request_ = items_.requestPlayerItem(asset_, std::move(done));
}

void AssetVideoFile::cancel() {
    if (request_) {
        items_.cancel(*request_);
    }
}

} // namespace tavrin::viewer
