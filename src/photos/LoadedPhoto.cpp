/*
 * Loads one asset's image at the pixel size it takes on screen and loads again when the asset or
 * that size changes. Each trigger ends in load(), which cancels the previous request, takes the
 * fresh generation_ as its token and asks the PNG preview or the store. Images come back through
 * deliver(), which applies one only while its token is current.
 */
#include "LoadedPhoto.h"

#include "preview/PreviewExposure.h"

#include "PhotoAssets.h"

#include <cmath>

namespace tavrin::photos {

LoadedPhoto::LoadedPhoto(photostore::PhotoStore& images, SerialExecutor& decoder, QObject* parent)
    : QObject(parent), images_(images), decoder_(decoder) {}

LoadedPhoto::~LoadedPhoto() {
    cancel();
}

// Scales by the display scale unless that takes the longer side past maxPixels. At scale 2, 400 x
// 300 points give 800 x 600, while 2048 x 1024 are held to a factor of 1.5, giving 3072 x 1536.
// The floor of 1.0 keeps an empty size from dividing by zero.
QSize LoadedPhoto::requestSize(QSizeF size, double scale) {
    const double longSide = std::max(size.width(), size.height());
    const double factor = std::min(scale, maxPixels / std::max(longSide, 1.0));
    return {int(std::ceil(size.width() * factor)), int(std::ceil(size.height() * factor))};
}

bool LoadedPhoto::isHighDynamicRange(const QImage& image) { return preview::exposure::isHighDynamicRange(image); }

void LoadedPhoto::setDisplayScale(double scale) {
    // Pixel sizes are compared, not scales: a size already held at maxPixels needs no new load.
    const QSize before = requestSize(size_, displayScale_);
    displayScale_ = scale;
    if (onScreen_ && requestSize(size_, displayScale_) != before) {
        load();
    }
}

void LoadedPhoto::setPlaceholder(QImage placeholder) {
    placeholder_ = std::move(placeholder);
    if (!image_) {
        Q_EMIT imageChanged();
    }
}

void LoadedPhoto::setAsset(photostore::AssetRef asset) {
    const QString before = asset_ ? asset_->localIdentifier : QString();
    asset_ = std::move(asset);
    if ((asset_ ? asset_->localIdentifier : QString()) == before) {
        return;
    }
    // Without this the previous asset's picture would stay up until the new one arrives. A size
    // change keeps the image instead.
    if (image_) {
        image_.reset();
        Q_EMIT imageChanged();
    }
    if (onScreen_) {
        load();
    }
}

void LoadedPhoto::setSize(QSizeF size) {
    const QSize before = requestSize(size_, displayScale_);
    size_ = size;
    if (onScreen_ && requestSize(size_, displayScale_) != before) {
        load();
    }
}

void LoadedPhoto::appear() {
    onScreen_ = true;
    load();
}

void LoadedPhoto::disappear() {
    onScreen_ = false;
    cancel();
}

void LoadedPhoto::cancel() {
    generation_ = QUuid::createUuid(); // answers still on their way are dropped
    if (request_) {
        images_.cancelImageRequest(*request_);
        request_.reset();
    }
}

void LoadedPhoto::load() {
    cancel();
    if (!asset_) {
        return;
    }
    const QSize target = requestSize(size_, displayScale_);
    if (target.width() <= 0 || target.height() <= 0) {
        return; // loads once layout gives a size
    }
    const QUuid token = generation_;
    if (!isPng(*asset_)) {
        requestPhoto(target, token);
        return;
    }
    const int pixelLimit = std::max(target.width(), target.height());
    request_ = PngPhotoPreview::request(
        images_, decoder_, asset_, pixelLimit,
        lifetime_.guard([this, target, token](PngPhotoPreview::Outcome outcome) {
            // Checked before the fallback too: a late preview failure would otherwise overwrite
            // request_ with a request for an old asset or size.
            if (token != generation_) {
                return;
            }
            if (auto* loaded = std::get_if<PngPhotoPreview::Image>(&outcome)) {
                deliver(std::move(loaded->image), token);
            } else if (!std::holds_alternative<PngPhotoPreview::Cancelled>(outcome)) {
                requestPhoto(target, token);
            }
        }));
}

void LoadedPhoto::requestPhoto(QSize target, QUuid token) {
    request_ = images_.requestImage(asset_, target, photostore::ContentMode::AspectFit,
                                    lifetime_.guard([this, token](QImage image, photostore::ImageResultInfo) {
                                        if (!image.isNull()) {
                                            deliver(std::move(image), token);
                                        }
                                    }));
}

void LoadedPhoto::deliver(QImage image, QUuid token) {
    // The filter applies on arrival, so a later setOnlyHdr() leaves an image already accepted in
    // place.
    if (token != generation_ || (onlyHdr_ && !isHighDynamicRange(image))) {
        return;
    }
    image_ = std::move(image);
    Q_EMIT imageChanged();
}

} // namespace tavrin::photos
