#pragma once

#include "platform/photostore/Asset.h"

#include <QImage>
#include <QSize>
#include <functional>
#include <optional>
#include <vector>

namespace tavrin::gallery {

// What the grid asks of its thumbnail loader: requests for visible and prefetched tiles, a prepared
// cache it reads while configuring cells, and the answers it is told about. Main thread only; results
// come back on a later turn, and none after resetRequests().
class GridThumbnailLoader {
public:
    struct Callbacks {
        // A thumbnail is ready for the asset (as it was when requested).
        std::function<void(const photostore::AssetRef&, const QImage&)> delivered;
        // A thumbnail will not come (no file, unreadable, no picture).
        std::function<void()> unavailable;
        // Whether the asset's tile is on screen, for retries of visible tiles.
        std::function<bool(const photostore::Asset&)> isVisible;
    };

    // A prepared thumbnail, with the modification date of the asset it was made from.
    struct Entry {
        QImage image;
        std::optional<QDateTime> modified;
    };

    virtual ~GridThumbnailLoader() = default;

    virtual void setCallbacks(Callbacks callbacks) = 0;
    // The pixel size thumbnails are made at.
    virtual QSize target() const = 0;
    virtual void setTarget(QSize target) = 0;
    // Outstanding requests are dropped; their late results are ignored.
    virtual void resetRequests() = 0;
    virtual void clearPrepared() = 0;

    virtual void load(const photostore::AssetRef& asset, bool visible) = 0;
    virtual void cancelPrefetch(const photostore::AssetRef& asset) = 0;
    virtual void endDisplaying(const photostore::AssetRef& asset) = 0;
    // Keeps these loaded, in this order of priority, and lets the rest go.
    virtual void warm(const std::vector<photostore::AssetRef>& assets) = 0;

    virtual std::optional<Entry> entry(const QString& localIdentifier) const = 0;
    virtual bool isUnavailable(const QString& localIdentifier) const = 0;
};

} // namespace tavrin::gallery
