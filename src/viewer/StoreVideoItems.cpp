/*
 * Serves playable files by copying a video's original resource into a scratch folder and answering
 * with the copy's local URL. An accepted request gets an id and a cancellation source, then a
 * detached coroutine writes the copy and reports through the callback. Cancelling only signals the
 * copy to stop, while releasing also drops the folder when it belongs to that request.
 */
#include "StoreVideoItems.h"

#include "photos/PhotoAssets.h"
#include "photos/PhotoResourceWriter.h"

#include <QFileInfo>
#include <exception>

namespace tavrin::viewer {

StoreVideoItems::StoreVideoItems(std::function<photostore::PhotoStore*()> store, QString temporaryFolder)
    : store_(std::move(store)), temporaryFolder_(std::move(temporaryFolder)) {}

StoreVideoItems::~StoreVideoItems() {
    // Cancelled before the copies, so that one resuming during the loop returns without erasing
    // from the map being walked.
    alive_.cancel();
    for (auto& [id, running] : running_) {
        running.cancel();
    }
}

VideoItemSource::RequestId StoreVideoItems::requestPlayerItem(const photostore::AssetRef& asset,
                                                               std::function<void(std::optional<QUrl>)> done) {
    const RequestId id = ++last_;
    photostore::PhotoStore* store = store_ ? store_() : nullptr;
    const photostore::AssetResource* original = asset ? photos::originalMediaResource(*asset) : nullptr;
    if (store == nullptr || original == nullptr || original->type != photostore::ResourceType::Video) {
        done(std::nullopt);
        return id;
    }
    if (!reader_) {
        reader_ = std::make_unique<photos::StoreResourceReader>(*store);
    }
    detach(copy(id, *original, std::move(done), running_[id].token()));
    return id;
}

void StoreVideoItems::cancel(RequestId id) {
    if (const auto found = running_.find(id); found != running_.end()) {
        found->second.cancel();
    }
}

void StoreVideoItems::release(RequestId id) {
    cancel(id);
    // Releasing an older request must leave a newer one's folder alone. Ids start at 1, so 0
    // matches no request.
    if (folderFor_ == id) {
        folder_.reset();
        folderFor_ = 0;
    }
}

Task<> StoreVideoItems::copy(RequestId id, photostore::AssetResource resource,
                             std::function<void(std::optional<QUrl>)> done, CancellationToken token) {
    const CancellationToken alive = alive_.token();
    std::optional<QUrl> file;
    try {
        // One copy at a time is kept: the one being played.
        folder_.reset();
        folder_ = std::make_unique<photos::ScratchFolder>(temporaryFolder_);
        folderFor_ = id;
        // The name only keeps the extension, for the player to tell the container; never a path.
        QString suffix;
        // Keeps only ASCII letters and digits among the suffix's first eight characters:
        // "trip.MOV" becomes "video.MOV", and a name without a suffix becomes plain "video".
        for (const QChar c : QFileInfo(resource.originalFilename).suffix().left(8)) {
            if (c.isLetterOrNumber() && c.unicode() < 128) {
                suffix.append(c);
            }
        }
        const QString path = folder_->file(suffix.isEmpty() ? QStringLiteral("video") : QStringLiteral("video.") + suffix);
        auto writing = photos::PhotoResourceWriter::write(*reader_, disk_, std::move(resource), path, token);
        co_await std::move(writing);
        file = QUrl::fromLocalFile(path);
    } catch (const CancellationError&) {
    } catch (const std::exception&) {
    }
    // This object may be gone after the wait, so the coroutine's own token is checked before any
    // member is touched.
    if (alive.isCancelled()) {
        co_return;
    }
    running_.erase(id);
    // A cancelled or failed copy also gets here and answers with no file, as the URL is set only
    // after the write completes.
    done(file);
}

} // namespace tavrin::viewer
