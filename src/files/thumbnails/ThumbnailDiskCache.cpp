/*
 * Passes each call on to the plain disk store as a job of one executor: reads and trims can be
 * awaited, while a write is posted and left to itself.
 */
#include "ThumbnailDiskCache.h"

namespace tavrin::files {

ThumbnailDiskCache::ThumbnailDiskCache(QString directory)
    : store_(std::move(directory)), executor_("thumbnail-disk-cache") {}

Task<QImage> ThumbnailDiskCache::image(ThumbnailKey key) {
    // Named, not a temporary of the co_await expression: g++ 12 destroys such temporaries twice.
    auto onExecutor = runOn(executor_, [this, key = std::move(key)] { return store_.read(key); });
    co_return co_await onExecutor;
}

void ThumbnailDiskCache::store(QImage image, QString name) {
    executor_.post([this, image = std::move(image), name = std::move(name)] { store_.write(image, name); });
}

Task<> ThumbnailDiskCache::trim() {
    auto onExecutor = runOn(executor_, [this] { store_.trim(); });
    co_await onExecutor;
}

Task<> ThumbnailDiskCache::idle() {
    // The job is empty because only its place in the queue matters: it comes after the writes that
    // nobody awaits.
    auto onExecutor = runOn(executor_, [] {});
    co_await onExecutor;
}

} // namespace tavrin::files
