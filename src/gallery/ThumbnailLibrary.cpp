/*
 * Passes the grid's thumbnail requests to the photo store and its recent-photo cache, and converts
 * pictures for display on its own worker. Store answers are reduced to a picture, none, or
 * cancelled, while conversions go from the calling thread to the worker and come back through the
 * main thread.
 */
#include "ThumbnailLibrary.h"

#include "photos/TavrinPhotos.h"
#include "platform/runtime/MainThread.h"

namespace tavrin::gallery {

using photostore::AssetRef;
using photostore::ContentMode;
using photostore::RequestId;

// The store never fetches from elsewhere, so `network` changes nothing here.
RequestId PhotoLibraryThumbnails::requestImage(const AssetRef& asset, QSize target, bool,
                                               ImageAnswer answer) {
    return photos_.images().requestImage(
        asset, target, ContentMode::AspectFill,
        [answer = std::move(answer)](QImage image, photostore::ImageResultInfo info) {
            // Cancellation is tested first, so a cancelled request is not reported as a picture
            // the library lacks. An error counts as none even if an image came with it.
            if (info.cancelled) {
                answer(std::nullopt, true);
            } else if (info.error || image.isNull()) {
                answer(std::nullopt, false);
            } else {
                answer(std::move(image), false);
            }
        });
}

RequestId PhotoLibraryThumbnails::requestPng(const AssetRef& asset, int pixelLimit, bool, PngAnswer answer) {
    return photos::PngPhotoPreview::request(photos_.images(), worker_, asset, pixelLimit, std::move(answer));
}

// Takes the ids of both request methods, so a PNG preview's id must be one the image store knows.
void PhotoLibraryThumbnails::cancel(RequestId id) {
    photos_.images().cancelImageRequest(id);
}

// The content mode is the one requestImage uses, so what is decoded ahead matches what is asked
// for later.
void PhotoLibraryThumbnails::startCaching(const std::vector<AssetRef>& assets, QSize target) {
    photos_.images().startCachingImages(assets, target, ContentMode::AspectFill);
}

void PhotoLibraryThumbnails::stopCaching(const std::vector<AssetRef>& assets, QSize target) {
    photos_.images().stopCachingImages(assets, target, ContentMode::AspectFill);
}

std::optional<QImage> PhotoLibraryThumbnails::cachedThumbnail(const photostore::Asset& asset,
                                                              int pixels) const {
    return photos_.cachedThumbnail(asset, pixels);
}

bool PhotoLibraryThumbnails::needsRecentThumbnail(const photostore::Asset& asset, int pixels) const {
    return photos_.needsRecentThumbnail(asset, pixels);
}

void PhotoLibraryThumbnails::cacheThumbnail(QImage image, const photostore::Asset& asset, int pixels) {
    photos_.cacheThumbnail(std::move(image), asset, pixels);
}

QImage PhotoLibraryThumbnails::preparedForDisplay(QImage image) {
    // For example, a Format_ARGB32 picture becomes premultiplied, and a Format_RGB888 one becomes
    // Format_RGB32.
    const QImage::Format format =
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (image.format() == format) {
        return image;
    }
    QImage converted = image.convertToFormat(format);
    // A conversion that fails gives a null image; the source was not moved from, so it can be
    // returned instead.
    return converted.isNull() ? image : converted;
}

void PhotoLibraryThumbnails::prepareForDisplay(QImage image, std::function<void(QImage prepared)> done) {
    // The callback is tied to lifetime_ here, because an answer posted to the main thread can
    // still be queued when this object goes.
    worker_.post([image = std::move(image), done = lifetime_.guard(std::move(done))]() mutable {
        QImage prepared = preparedForDisplay(std::move(image));
        postToMain([prepared = std::move(prepared), done = std::move(done)]() mutable {
            done(std::move(prepared));
        });
    });
}

} // namespace tavrin::gallery
