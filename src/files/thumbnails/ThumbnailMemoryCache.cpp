/*
 * Fits a general cost-limited cache to thumbnails, pricing each by the bytes of its bitmap and
 * turning away those without an image or too large to fit.
 */
#include "ThumbnailMemoryCache.h"

namespace tavrin::files {

qint64 ThumbnailMemoryCache::costOf(const TavrinFileThumbnail& thumbnail) {
    // Widened before the product, so that it cannot overflow an int. A picture of 352 × 352 pixels
    // at 4 bytes each costs 495,616 bytes; 101 of them fit in the default limit.
    return qint64(thumbnail.image().bytesPerLine()) * thumbnail.image().height();
}

ThumbnailPtr ThumbnailMemoryCache::find(const ThumbnailKey& key) {
    const ThumbnailPtr* found = cache_.find(key);
    return found ? *found : nullptr;
}

void ThumbnailMemoryCache::insert(const ThumbnailPtr& thumbnail) {
    const qint64 cost = costOf(*thumbnail);
    if (thumbnail->image().isNull() || cost > cache_.costLimit()) {
        return;
    }
    cache_.insert(thumbnail->key(), thumbnail, cost);
}

} // namespace tavrin::files
