#include "ViewerPhotoItem.h"

#include <QPainter>
#include <QPainterPath>

namespace tavrin::viewer {

ViewerPhotoItem::ViewerPhotoItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setAcceptedMouseButtons(Qt::NoButton);
}

void ViewerPhotoItem::changedNow() {
    Q_EMIT changed();
    update();
}

void ViewerPhotoItem::setImage(const QImage& image) {
    if (image.cacheKey() != image_.cacheKey() || image.isNull() != image_.isNull()) {
        image_ = image;
        changedNow();
    }
}

void ViewerPhotoItem::setPreviousImage(const QImage& image) {
    if (image.cacheKey() != previous_.cacheKey() || image.isNull() != previous_.isNull()) {
        previous_ = image;
        changedNow();
    }
}

void ViewerPhotoItem::setDissolve(double dissolve) {
    if (dissolve != dissolve_) {
        dissolve_ = dissolve;
        changedNow();
    }
}

void ViewerPhotoItem::setCropRect(const QRectF& rect) {
    if (rect != crop_) {
        crop_ = rect;
        changedNow();
    }
}

void ViewerPhotoItem::setPhotoRect(const QRectF& rect) {
    if (rect != photo_) {
        photo_ = rect;
        changedNow();
    }
}

void ViewerPhotoItem::setCornerRadius(double radius) {
    if (radius != radius_) {
        radius_ = radius;
        changedNow();
    }
}

void ViewerPhotoItem::paint(QPainter* painter) {
    if (crop_.isEmpty()) {
        return;
    }
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    const double radius = std::min({radius_, crop_.width() / 2, crop_.height() / 2});
    clip.addRoundedRect(crop_, radius, radius);
    painter->setClipPath(clip);
    const QRectF target = photo_.translated(crop_.topLeft());
    if (!previous_.isNull() && dissolve_ < 1) {
        painter->drawImage(target, previous_);
    }
    if (!image_.isNull()) {
        painter->setOpacity(previous_.isNull() ? 1.0 : dissolve_);
        painter->drawImage(target, image_);
    }
}

} // namespace tavrin::viewer
