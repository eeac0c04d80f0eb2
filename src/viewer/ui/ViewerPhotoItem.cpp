/*
 * Copies the canvas's state at each of its signals and paints from the copies alone, so paint()
 * does not touch the canvas. setCanvas() moves the two connections to a new canvas and takes its
 * state at once; a null one leaves the copies as they were.
 */
#include "ViewerPhotoItem.h"

#include <QPainter>
#include <QPainterPath>

namespace tavrin::viewer {

ViewerPhotoItem::ViewerPhotoItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setAcceptedMouseButtons(Qt::NoButton);
}

void ViewerPhotoItem::setCanvas(QObject* canvas) {
    auto* zoom = qobject_cast<ZoomCanvas*>(canvas);
    if (zoom == canvas_) {
        return;
    }
    disconnect(frameChanged_);
    disconnect(imageChanged_);
    canvas_ = zoom;
    if (canvas_) {
        frameChanged_ = connect(canvas_, &ZoomCanvas::frameChanged, this, &ViewerPhotoItem::takeCanvas);
        imageChanged_ = connect(canvas_, &ZoomCanvas::imageChanged, this, &ViewerPhotoItem::takeCanvas);
        takeCanvas();
    }
    Q_EMIT canvasChanged();
}

void ViewerPhotoItem::takeCanvas() {
    if (!canvas_) {
        return;
    }
    image_ = canvas_->image();
    previous_ = canvas_->previousImage();
    dissolve_ = canvas_->dissolve();
    crop_ = canvas_->cropRect();
    photo_ = canvas_->photoRect();
    radius_ = canvas_->cornerRadius();
    update();
}

void ViewerPhotoItem::paint(QPainter* painter) {
    if (crop_.isEmpty()) {
        return;
    }
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    // No corner may exceed half a side: a 100 by 60 clip with a radius of 40 gets 30.
    const double radius = std::min({radius_, crop_.width() / 2, crop_.height() / 2});
    clip.addRoundedRect(crop_, radius, radius);
    painter->setClipPath(clip);
    const QRectF target = photo_.translated(crop_.topLeft());
    // The old picture stays at full opacity below while the new one gains opacity above it, so
    // opaque pictures do not let the backdrop through midway.
    if (!previous_.isNull() && dissolve_ < 1) {
        painter->drawImage(target, previous_);
    }
    if (!image_.isNull()) {
        painter->setOpacity(previous_.isNull() ? 1.0 : dissolve_);
        painter->drawImage(target, image_);
    }
}

} // namespace tavrin::viewer
