/*
 * Paints a card's picture clipped to rounded corners, and strokes the board's grid lines. The
 * setters ignore equal values; otherwise they store the value and emit `changed`, which is
 * connected to update(). Painting therefore happens later, from the stored fields, and several
 * changes in a row can share one repaint.
 */
#include "CardPicture.h"

#include "clipboardtab/ClipboardGrid.h"

#include <QPainter>
#include <QPainterPath>

namespace tavrin::clipboardtab {

CardPicture::CardPicture(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &CardPicture::changed, this, [this] { update(); });
}

void CardPicture::setImage(const QImage& image) {
    // The grey version is made once for each new image, even while grayscale is off, so that
    // switching it needs no conversion and painting stays cheap. A null image clears both.
    if (image_ != image) {
        image_ = image;
        grey_ = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_Grayscale8);
        Q_EMIT changed();
    }
}

void CardPicture::setRadius(double radius) {
    if (radius_ != radius) {
        radius_ = radius;
        Q_EMIT changed();
    }
}

void CardPicture::setGrayscale(bool grayscale) {
    if (grayscale_ != grayscale) {
        grayscale_ = grayscale;
        Q_EMIT changed();
    }
}

void CardPicture::paint(QPainter* painter) {
    if (image_.isNull()) {
        return;
    }
    const QRectF bounds = boundingRect();
    QPainterPath shape;
    shape.addRoundedRect(bounds, radius_, radius_);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // The clip must be set before drawing, as it only affects what is drawn after it. The image is
    // stretched to the bounds, so keeping its proportions is up to whoever sizes the item.
    painter->setClipPath(shape);
    painter->drawImage(bounds, grayscale_ ? grey_ : image_);
}

ClipboardGridLines::ClipboardGridLines(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &ClipboardGridLines::changed, this, [this] { update(); });
    // The lines are computed from the item's size, so a resize needs a repaint too.
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void ClipboardGridLines::setMajor(bool major) {
    if (major_ != major) {
        major_ = major;
        Q_EMIT changed();
    }
}

void ClipboardGridLines::setDisplayScale(double scale) {
    if (displayScale_ != scale) {
        displayScale_ = scale;
        Q_EMIT changed();
    }
}

void ClipboardGridLines::setScreenTopInset(double inset) {
    if (screenTopInset_ != inset) {
        screenTopInset_ = inset;
        Q_EMIT changed();
    }
}

void ClipboardGridLines::setColor(const QColor& color) {
    if (color_ != color) {
        color_ = color;
        Q_EMIT changed();
    }
}

void ClipboardGridLines::setLineWidth(double width) {
    if (lineWidth_ != width) {
        lineWidth_ = width;
        Q_EMIT changed();
    }
}

void ClipboardGridLines::paint(QPainter* painter) {
    QPen pen(color_, lineWidth_);
    pen.setMiterLimit(10);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(clipboardGrid(boundingRect(), major_, displayScale_, screenTopInset_));
}

} // namespace tavrin::clipboardtab
