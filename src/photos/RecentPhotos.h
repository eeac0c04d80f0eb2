#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <optional>
#include <vector>

namespace tavrin::photos {

// The stored form of one cached thumbnail.
struct RecentPhotoRecord {
    QString id;
    // The asset's modification date when the thumbnail was made.
    std::optional<QDateTime> modified;
    // PNG or JPEG.
    QByteArray data;
    // The pixel size the thumbnail was made for.
    std::optional<int> requestedPixels;

    bool operator==(const RecentPhotoRecord&) const = default;
};

struct RecentPhoto {
    RecentPhotoRecord record;
    QImage image;
};

// The layout of the cache file, as coded.
struct RecentPhotosSnapshot {
    static constexpr int currentFormat = 3;

    std::optional<int> format;
    std::optional<int> assetCount;
    std::vector<RecentPhotoRecord> records;

    bool operator==(const RecentPhotosSnapshot&) const = default;
};

// Thumbnails of the newest assets, oldest first, drawn before the library has been fetched.
struct RecentPhotos {
    std::vector<RecentPhoto> thumbnails;
    // How many assets the shown list held when this was saved.
    std::optional<int> assetCount;

    RecentPhotosSnapshot snapshot() const;
    // The thumbnails when they cover the newest `capacity` tiles at `pixels`, else none.
    std::optional<std::vector<RecentPhoto>> completeThumbnails(int capacity, int pixels) const;
};

// Whether a record made for `requestedPixels` serves a request of `pixels`.
bool servesPixels(const std::optional<int>& requestedPixels, int pixels);

} // namespace tavrin::photos
