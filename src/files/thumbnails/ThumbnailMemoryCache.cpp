#include "ThumbnailMemoryCache.h"

namespace tavrin::files {

qint64 ThumbnailMemoryCache::costOf(const TavrinFileThumbnail& thumbnail) {
    return qint64(thumbnail.image().bytesPerLine()) * thumbnail.image().height();
}

ThumbnailPtr ThumbnailMemoryCache::find(const ThumbnailKey& key) {
    const auto found = positions_.constFind(key);
    if (found == positions_.constEnd()) {
        return nullptr;
    }
    order_.splice(order_.begin(), order_, *found);
    return order_.front();
}

void ThumbnailMemoryCache::insert(const ThumbnailPtr& thumbnail) {
    const qint64 cost = costOf(*thumbnail);
    if (thumbnail->image().isNull() || cost > costLimit_) {
        return;
    }
    if (const auto old = positions_.constFind(thumbnail->key()); old != positions_.constEnd()) {
        remove(*old);
    }
    order_.push_front(thumbnail);
    positions_.insert(thumbnail->key(), order_.begin());
    totalCost_ += cost;
    while (count() > countLimit_ || totalCost_ > costLimit_) {
        remove(std::prev(order_.end()));
    }
}

void ThumbnailMemoryCache::remove(Order::iterator position) {
    totalCost_ -= costOf(**position);
    positions_.remove((*position)->key());
    order_.erase(position);
}

} // namespace tavrin::files
