/*
 * Builds in-memory photo assets, a fetched list of them, solid-coloured pictures and cached recent
 * photos for the gallery tests, with no store or files behind them.
 */
#pragma once

#include "photos/PhotoAssets.h"
#include "photos/RecentPhotos.h"

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QStringList>
#include <memory>
#include <vector>

namespace tavrin::gallery::test {

inline photostore::AssetRef asset(const QString& id, int day = 0,
                                  photostore::MediaType type = photostore::MediaType::Image) {
    auto made = std::make_shared<photostore::Asset>();
    made->localIdentifier = id;
    made->mediaType = type;
    // `day` counts from 1 January 2024, so library() dates its third id 3 January; the fixed UTC
    // noon keeps dates equal in any time zone.
    made->creationDate = QDateTime(QDate(2024, 1, 1).addDays(day), QTime(12, 0), Qt::UTC);
    made->pixelSize = QSize(400, 300);
    return made;
}

// A fetched library of the ids, oldest first.
inline photos::PhotoAssets library(const QStringList& ids) {
    std::vector<photostore::AssetRef> assets;
    for (int i = 0; i < ids.size(); ++i) {
        assets.push_back(asset(ids[i], i));
    }
    return photos::PhotoAssets::ordered(
        std::make_shared<const photostore::FetchResult>(photostore::FetchOptions{}, std::move(assets), 1));
}

inline QImage picture(QColor color = Qt::red, QSize size = QSize(8, 8)) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// The default picture is made anew on each call, so two photos of one id have equal pixels but
// different QImage cache keys.
inline photos::RecentPhoto recentPhoto(const QString& id, QImage image = picture()) {
    return {{id, std::nullopt, {}, 378}, std::move(image)};
}

} // namespace tavrin::gallery::test
