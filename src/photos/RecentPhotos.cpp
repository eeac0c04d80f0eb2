/*
 * Builds the stored form of the cached thumbnails, and hands the thumbnails out only as a full set
 * that is sharp enough.
 */
#include "RecentPhotos.h"

#include <algorithm>

namespace tavrin::photos {

bool servesPixels(const std::optional<int>& requestedPixels, int pixels) {
    return requestedPixels ? *requestedPixels >= pixels : pixels <= 0;
}

RecentPhotosSnapshot RecentPhotos::snapshot() const {
    RecentPhotosSnapshot snapshot{RecentPhotosSnapshot::currentFormat, assetCount, {}};
    for (const RecentPhoto& photo : thumbnails) {
        snapshot.records.push_back(photo.record);
    }
    return snapshot;
}

std::optional<std::vector<RecentPhoto>> RecentPhotos::completeThumbnails(int capacity, int pixels) const {
    // With a capacity of 12 and 5 saved assets exactly 5 thumbnails are needed, and 4 give none;
    // an unknown or zero asset count gives none too.
    if (!assetCount || *assetCount < 1 || thumbnails.size() != std::size_t(std::min(capacity, *assetCount))) {
        return std::nullopt;
    }
    const bool sharp = std::all_of(thumbnails.begin(), thumbnails.end(), [pixels](const RecentPhoto& photo) {
        return servesPixels(photo.record.requestedPixels, pixels);
    });
    return sharp ? std::optional(thumbnails) : std::nullopt;
}

} // namespace tavrin::photos
