#pragma once

#include "photos/PhotoSender.h"
#include "photos/PngPhotoPreview.h"
#include "platform/photostore/Asset.h"
#include "platform/runtime/Async.h"

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tavrin::lift {

// What a lift needs of the photo library. Main thread; every callback comes on the main thread, later.
class LiftLibrary {
public:
    virtual ~LiftLibrary() = default;

    // The asset of the photo list with this local identifier, none when the list has none.
    virtual photostore::AssetRef asset(const QString& localIdentifier) const = 0;
    // The current recent-photo thumbnail of any size.
    virtual std::optional<QImage> cachedThumbnail(const photostore::Asset& asset) const = 0;
    // The asset's picture fitted into `pixelLimit` square pixels (null when there is none: a photo only
    // in the cloud is not fetched).
    virtual void requestImage(const photostore::AssetRef& asset, int pixelLimit, std::function<void(QImage)> done) = 0;
    // A PNG asset decoded from its original bytes within `pixelLimit`, keeping transparency.
    virtual void requestPng(const photostore::AssetRef& asset, int pixelLimit,
                            std::function<void(photos::PngPhotoPreview::Outcome)> done) = 0;
    // Moves the photos to Recently Deleted once the user confirms; throws as TavrinPhotos::deleteFromLibrary.
    virtual Task<> deleteFromLibrary(QStringList localIdentifiers) = 0;
    // A forced refresh of the photo list, then waits until it is current.
    virtual Task<> refreshAndWait() = 0;
    // As TavrinPhotos::send.
    virtual Task<std::optional<double>> send(std::vector<photostore::AssetRef> assets, std::vector<QUuid> previewIDs,
                                             photos::PhotoSendLink& link, photos::PhotoSender::Acknowledge acknowledge,
                                             CancellationToken token) = 0;
};

// Where the grid shows its photos. Main thread.
class LiftTiles {
public:
    virtual ~LiftTiles() = default;

    // The window frame of the visible tile of `asset` when at least 55 % of its height lies inside
    // `area`, else none.
    virtual std::optional<QRectF> frame(const QString& asset, const QRectF& area) const = 0;
    // The picture the tile of `asset` shows, null when it is not visible or has none yet.
    virtual QImage image(const QString& asset) const = 0;
    // The bounds of the grid's window, none without a grid on screen.
    virtual std::optional<QRectF> windowBounds() const = 0;
};

// Encodes preview pictures off the main thread; `done` runs on the main thread, later.
class PreviewEncoder {
public:
    virtual ~PreviewEncoder() = default;
    // PNG with transparency when `preserveAlpha` (JPEG for an opaque picture), else JPEG; within the
    // pixel limit and the peer's byte limit; none when nothing fits.
    virtual void encode(QImage image, int pixelLimit, bool preserveAlpha,
                        std::function<void(std::optional<QByteArray>)> done) = 0;
};

} // namespace tavrin::lift
