#pragma once

#include "TavrinFileThumbnail.h"
#include "platform/runtime/CostLimitedCache.h"

namespace tavrin::files {

// Recently used thumbnails, bounded by count and by bitmap bytes (bytes per row × height); the least
// recently used go first. Main thread only.
class ThumbnailMemoryCache {
public:
    static constexpr int kCountLimit = 128;
    static constexpr qint64 kCostLimit = 48LL * 1024 * 1024;

    explicit ThumbnailMemoryCache(int countLimit = kCountLimit, qint64 costLimit = kCostLimit)
        : cache_(countLimit, costLimit) {}

    // The cached thumbnail of a key (now the most recently used), or null.
    ThumbnailPtr find(const ThumbnailKey& key);
    // Keeps a thumbnail under its key, replacing an older one. One without an image, or costlier than
    // the whole cache, is not kept.
    void insert(const ThumbnailPtr& thumbnail);

    int count() const { return cache_.count(); }
    qint64 totalCost() const { return cache_.totalCost(); }

    static qint64 costOf(const TavrinFileThumbnail& thumbnail);

private:
    CostLimitedCache<ThumbnailKey, ThumbnailPtr> cache_;
};

} // namespace tavrin::files
