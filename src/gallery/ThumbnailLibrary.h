#pragma once

#include "photos/PngPhotoPreview.h"
#include "platform/photostore/Asset.h"
#include "platform/photostore/PhotoTypes.h"
#include "platform/runtime/Lifetime.h"
#include "platform/runtime/SerialExecutor.h"

#include <QImage>
#include <QSize>
#include <functional>
#include <optional>
#include <vector>

namespace tavrin::photos {
class TavrinPhotos;
}

namespace tavrin::gallery {

// What the grid's thumbnail loader asks of the photo library: square-filling image requests, PNG
// previews, pre-caching, the recent-photo cache, and preparing a picture for display off the main
// thread. Every answer comes later on the main thread, never inside the call that asked.
class ThumbnailLibrary {
public:
    // The image, or none when the library has none for the asset; `cancelled` when cancelled first.
    using ImageAnswer = std::function<void(std::optional<QImage> image, bool cancelled)>;
    using PngAnswer = std::function<void(photos::PngPhotoPreview::Outcome outcome)>;

    virtual ~ThumbnailLibrary() = default;

    // The asset's picture filling `target` pixels (aspect fill). `network`: it may be fetched from
    // elsewhere when not on the device.
    virtual photostore::RequestId requestImage(const photostore::AssetRef& asset, QSize target, bool network,
                                               ImageAnswer answer) = 0;
    // A PNG asset from its own bytes, so its transparency is kept, its long side at most `pixelLimit`.
    virtual photostore::RequestId requestPng(const photostore::AssetRef& asset, int pixelLimit, bool network,
                                             PngAnswer answer) = 0;
    virtual void cancel(photostore::RequestId id) = 0;
    // Decodes ahead of requests of `target` pixels, and releases them.
    virtual void startCaching(const std::vector<photostore::AssetRef>& assets, QSize target) = 0;
    virtual void stopCaching(const std::vector<photostore::AssetRef>& assets, QSize target) = 0;

    // The recent-photo cache: a current thumbnail of at least `pixels`, whether it still wants one, and
    // offering it one.
    virtual std::optional<QImage> cachedThumbnail(const photostore::Asset& asset, int pixels) const = 0;
    virtual bool needsRecentThumbnail(const photostore::Asset& asset, int pixels) const = 0;
    virtual void cacheThumbnail(QImage image, const photostore::Asset& asset, int pixels) = 0;

    // The picture in the form the screen draws without converting it; the same picture when it already
    // is.
    virtual void prepareForDisplay(QImage image, std::function<void(QImage prepared)> done) = 0;
};

// The library of the application: the photo store behind `photos` and its recent-photo cache. PNG
// decoding and preparation run on a worker of its own.
class PhotoLibraryThumbnails final : public ThumbnailLibrary {
public:
    explicit PhotoLibraryThumbnails(photos::TavrinPhotos& photos) : photos_(photos) {}

    photostore::RequestId requestImage(const photostore::AssetRef& asset, QSize target, bool network,
                                       ImageAnswer answer) override;
    photostore::RequestId requestPng(const photostore::AssetRef& asset, int pixelLimit, bool network,
                                     PngAnswer answer) override;
    void cancel(photostore::RequestId id) override;
    void startCaching(const std::vector<photostore::AssetRef>& assets, QSize target) override;
    void stopCaching(const std::vector<photostore::AssetRef>& assets, QSize target) override;
    std::optional<QImage> cachedThumbnail(const photostore::Asset& asset, int pixels) const override;
    bool needsRecentThumbnail(const photostore::Asset& asset, int pixels) const override;
    void cacheThumbnail(QImage image, const photostore::Asset& asset, int pixels) override;
    void prepareForDisplay(QImage image, std::function<void(QImage prepared)> done) override;

    // The format a picture is drawn in: premultiplied when it has alpha, else 32-bit RGB.
    static QImage preparedForDisplay(QImage image);

private:
    photos::TavrinPhotos& photos_;
    Lifetime lifetime_;
    // Last: the work it runs finishes before the rest goes.
    SerialExecutor worker_{"grid-thumbnails"};
};

} // namespace tavrin::gallery
