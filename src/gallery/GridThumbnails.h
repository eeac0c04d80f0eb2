#pragma once

#include "GridThumbnailLoader.h"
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
class GridThumbnails final : public GridThumbnailLoader {
public:
    static constexpr qint64 costLimit = 48LL * 1024 * 1024;
    static constexpr int countLimit = 220;

    // Over the application's photo library.
    explicit GridThumbnails(photos::TavrinPhotos& photos);
    // Over another library (tests); it outlives the loader.
    explicit GridThumbnails(ThumbnailLibrary& library);
    GridThumbnails(const GridThumbnails&) = delete;
    GridThumbnails& operator=(const GridThumbnails&) = delete;
    // Cancels what is in flight.
    ~GridThumbnails() override;

    void setCallbacks(Callbacks callbacks) override { callbacks_ = std::move(callbacks); }

    // Request size in pixels; nothing is requested while its width is not positive. The caller empties
    // the prepared pictures itself when the size changes (clearPrepared).
    QSize target() const override { return target_; }
    void setTarget(QSize pixels) override { target_ = pixels; }

    // Makes sure a thumbnail of the asset exists or is on its way. `visible`: a tile on screen shows it.
    void load(const photostore::AssetRef& asset, bool visible) override;
    // The prepared picture and the modification date it was made at (now the most recently used).
    std::optional<Entry> entry(const QString& localIdentifier) const override;
    bool isUnavailable(const QString& localIdentifier) const override {
        return unavailable_.contains(localIdentifier);
    }
    bool isRequested(const QString& localIdentifier) const { return requests_.contains(localIdentifier); }

    // A tile left the screen: a request that may download stops unless the recent cache wants it.
    void endDisplaying(const photostore::AssetRef& asset) override;
    // Prefetching withdrawn: a local request of an asset no visible tile shows stops unless the recent
    // cache wants it.
    void cancelPrefetch(const photostore::AssetRef& asset) override;
    // The assets to keep pre-cached (no asset twice); those that left are released.
    void warm(const std::vector<photostore::AssetRef>& assets) override;
    // Cancels every request and pre-caching and forgets unavailable assets; prepared pictures stay, and
    // answers to the cancelled requests change nothing.
    void resetRequests() override;
    void clearPrepared() override { prepared_.clear(); }

private:
    struct Request {
        photostore::RequestId id = 0;
        QUuid token;
        bool networkAllowed = false;
        std::optional<QDateTime> modified;
    };

    int pixels() const { return target_.width(); }
    // Whether a prepared picture stands for the asset as it is now.
    bool hasCurrentEntry(const photostore::Asset& asset) const;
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
    // Reading an entry counts as using it.
    mutable CostLimitedCache<QString, Entry> prepared_{countLimit, costLimit};
    QHash<QString, Request> requests_;
    QHash<QString, photostore::AssetRef> warmed_;
    QSet<QString> unavailable_;
    Lifetime lifetime_;
};

} // namespace tavrin::gallery
