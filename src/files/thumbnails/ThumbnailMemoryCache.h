#pragma once

#include "TavrinFileThumbnail.h"

#include <QHash>
#include <list>

namespace tavrin::files {

// Recently used thumbnails, bounded by count and by bitmap bytes (bytes per row × height); the least
// recently used go first. Main thread only.
class ThumbnailMemoryCache {
public:
    static constexpr int kCountLimit = 128;
    static constexpr qint64 kCostLimit = 48LL * 1024 * 1024;

    explicit ThumbnailMemoryCache(int countLimit = kCountLimit, qint64 costLimit = kCostLimit)
        : countLimit_(countLimit), costLimit_(costLimit) {}

    // The cached thumbnail of a key (now the most recently used), or null.
    ThumbnailPtr find(const ThumbnailKey& key);
    // Keeps a thumbnail under its key, replacing an older one. One without an image, or costlier than
    // the whole cache, is not kept.
    void insert(const ThumbnailPtr& thumbnail);

    int count() const { return static_cast<int>(order_.size()); }
    qint64 totalCost() const { return totalCost_; }

    static qint64 costOf(const TavrinFileThumbnail& thumbnail);

private:
    using Order = std::list<ThumbnailPtr>;

    void remove(Order::iterator position);

    int countLimit_;
    qint64 costLimit_;
    qint64 totalCost_ = 0;
    // Most recently used first.
    Order order_;
    QHash<ThumbnailKey, Order::iterator> positions_;
};

} // namespace tavrin::files
