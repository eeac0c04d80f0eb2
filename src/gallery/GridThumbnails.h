#pragma once

#include "ThumbnailLibrary.h"
#include "platform/photostore/Asset.h"
#include "platform/runtime/CostLimitedCache.h"
#include "platform/runtime/Lifetime.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QSize>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavrin::photos {
class TavrinPhotos;
}

namespace tavrin::gallery {

// The square thumbnails of the Photos grid: requests to the library (at most one per asset in flight,
// each with a token of its own so late or duplicate answers change nothing), the prepared pictures in a
// memory cache bounded by bitmap bytes and count, the rows around the viewport pre-cached, and the rule
// that decides when a failed thumbnail is tried again from elsewhere or given up. Every thumbnail it
// completes is offered to the recent-photo cache, and nothing that cache holds at the right size is
// requested. Main thread only; pictures are decoded and prepared off it.
class GridThumbnails {
public:
    static constexpr qint64 costLimit = 48LL * 1024 * 1024;
    static constexpr int countLimit = 220;

    struct Entry {
        QImage image;
        // The asset's modification date when the picture was stored.
        std::optional<QDateTime> modified;
    };

    struct Callbacks {
        // Every stored thumbnail.
        std::function<void(const photostore::AssetRef& asset, const QImage& image)> onImage;
        // Whenever an asset is marked unavailable.
        std::function<void()> onUnavailable;
        // Whether a visible tile shows the asset; absent counts as not visible.
        std::function<bool(const photostore::Asset& asset)> isVisible;
    };

    // Over the application's photo library.
    explicit GridThumbnails(photos::TavrinPhotos& photos);
    // Over another library (tests); it outlives the loader.
    explicit GridThumbnails(ThumbnailLibrary& library);
    GridThumbnails(const GridThumbnails&) = delete;
    GridThumbnails& operator=(const GridThumbnails&) = delete;
    // Cancels what is in flight.
    ~GridThumbnails();

    void setCallbacks(Callbacks callbacks) { callbacks_ = std::move(callbacks); }

    // Request size in pixels; nothing is requested while its width is not positive. The caller empties
    // the prepared pictures itself when the size changes (clearPrepared).
    QSize target() const { return target_; }
    void setTarget(QSize pixels) { target_ = pixels; }

    // Makes sure a thumbnail of the asset exists or is on its way. `visible`: a tile on screen shows it.
    void load(const photostore::AssetRef& asset, bool visible);
    // The prepared picture while the asset's modification date is the one it was stored with.
    const Entry* entry(const photostore::Asset& asset);
    bool isUnavailable(const QString& localIdentifier) const {
        return unavailable_.contains(localIdentifier);
    }
    bool isRequested(const QString& localIdentifier) const { return requests_.contains(localIdentifier); }

    // A tile left the screen: a request that may download stops unless the recent cache wants it.
    void endDisplaying(const photostore::Asset& asset);
    // Prefetching withdrawn: a local request of an asset no visible tile shows stops unless the recent
    // cache wants it.
    void cancelPrefetch(const photostore::Asset& asset);
    // The assets to keep pre-cached (no asset twice); those that left are released.
    void warm(const std::vector<photostore::AssetRef>& assets);
    // Cancels every request and pre-caching and forgets unavailable assets; prepared pictures stay, and
    // answers to the cancelled requests change nothing.
    void resetRequests();
    void clearPrepared() { prepared_.clear(); }

private:
    struct Request {
        photostore::RequestId id = 0;
        QUuid token;
        bool networkAllowed = false;
        std::optional<QDateTime> modified;
    };

    int pixels() const { return target_.width(); }
    bool isCurrent(const QString& localIdentifier, const QUuid& token) const;
    void request(const photostore::AssetRef& asset, bool network, bool preferPng);
    void receive(std::optional<QImage> image, bool cancelled, const photostore::AssetRef& asset, QUuid token);
    void receivePng(photos::PngPhotoPreview::Outcome outcome, const photostore::AssetRef& asset, QUuid token);
    // A request that produced nothing usable: tried again from elsewhere, or the asset given up.
    void retry(const photostore::AssetRef& asset, bool networkAllowed, bool isInCloud);
    void markUnavailable(const QString& localIdentifier);
    void store(QImage image, const photostore::AssetRef& asset);
    void cancelRequest(const QString& localIdentifier);
    static std::vector<photostore::AssetRef> values(const QHash<QString, photostore::AssetRef>& assets);

    std::unique_ptr<ThumbnailLibrary> ownLibrary_;
    ThumbnailLibrary& library_;
    Callbacks callbacks_;
    QSize target_;
    CostLimitedCache<QString, Entry> prepared_{countLimit, costLimit};
    QHash<QString, Request> requests_;
    QHash<QString, photostore::AssetRef> warmed_;
    QSet<QString> unavailable_;
    Lifetime lifetime_;
};

} // namespace tavrin::gallery
