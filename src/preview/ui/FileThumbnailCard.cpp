/*
 * Paints a file's card in one of two ways: without an image, a symbol rendered at device
 * resolution; otherwise the picture clipped to rounded corners, with a hairline layer over it.
 * Both are placed by PhotoCard::pictureRect uncropped, so they are centered and keep their
 * proportions. The hairline is built anew on each paint.
 */
#include "FileThumbnailCard.h"

#include "PhotoCard.h"
#include "platform/symbols/SystemSymbols.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace tavrin::preview {

namespace {
const QColor kSecondaryForeground(235, 235, 245, 153);
} // namespace

QImage FileThumbnailCard::hairline(const QRectF& picture) const {
    const double scale = std::max(displayScale_, 1.0);
    // Rounded up so that a part pixel gets a whole one: 33.5 points at scale 1.5 are 50.25, so 51
    // pixels.
    const QSize pixels(int(std::ceil(picture.width() * scale)), int(std::ceil(picture.height() * scale)));
    QImage layer(pixels, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    QPainter painter(&layer);
    painter.setRenderHint(QPainter::Antialiasing);
    // One device pixel, inside the rounded rectangle.
    painter.setPen(QPen(QColor(255, 255, 255, 46), 1));
    // A pen 1 pixel wide straddles its path, so the path moves in by half a pixel to keep the
    // whole stroke on the layer.
    const QRectF inner = QRectF(QPointF(0, 0), QSizeF(pixels)).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(inner, kCornerRadius * scale, kCornerRadius * scale);
    // DestinationIn keeps the line already drawn, multiplied by the alpha of the picture drawn
    // next; where the picture is transparent, the line vanishes.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(pixels)), image());
    return layer;
}

void FileThumbnailCard::paint(QPainter* painter) {
    const QRectF bounds(0, 0, width(), height());
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (image().isNull()) {
        const double scale = std::max(displayScale_, 1.0);
        const QSize pixels(int(std::ceil(bounds.width() * scale)), int(std::ceil(bounds.height() * scale)));
        if (!pixels.isEmpty()) {
            const QImage symbol = symbols::renderSymbol(symbol_, pixels, kSecondaryForeground);
            const QRectF fitted = PhotoCard::pictureRect(symbol.size(), bounds.size(), false);
            painter->drawImage(fitted, symbol);
        }
        return;
    }
    const QRectF picture = PhotoCard::pictureRect(image().size(), bounds.size(), false);
    QPainterPath clip;
    clip.addRoundedRect(picture, kCornerRadius, kCornerRadius);
    painter->setClipPath(clip);
    painter->drawImage(picture, shownImage());
    // The hairline layer has its own rounded shape and needs no clip.
    painter->setClipping(false);
    painter->drawImage(picture, hairline(picture));
}

} // namespace tavrin::preview
