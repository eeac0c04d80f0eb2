/*
 * Paints a black, soft-edged copy of an image's shape by drawing it tiny and letting smooth
 * scaling blur it. The setters store a value and ask for a repaint; paint() rebuilds the tiny
 * image when radius or size differ from those it was made for, then stretches it over the whole
 * item.
 */
#include "ArtworkShadow.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tavrin::cube {

ArtworkShadow::ArtworkShadow(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setAcceptedMouseButtons(Qt::NoButton);
}

void ArtworkShadow::setSource(const QString& source) {
    if (source == source_) {
        return;
    }
    source_ = source;
    const QString path = source.startsWith(QLatin1String("qrc:")) ? source.mid(3) : source;
    // No artwork is no file: reading one of no name only logs a warning.
    artwork_ = path.isEmpty() ? QImage() : QImage(path);
    // The cache is keyed by size and radius alone, so a new image needs this value, which no
    // radius of zero or more equals, to force a rebuild.
    cachedRadius_ = -1;
    update();
    Q_EMIT appearanceChanged();
}

void ArtworkShadow::setRadius(double radius) {
    if (radius == radius_) {
        return;
    }
    radius_ = radius;
    update();
    Q_EMIT appearanceChanged();
}

QImage ArtworkShadow::silhouette(const QImage& artwork, QSizeF size, double radius) {
    if (artwork.isNull() || size.isEmpty()) {
        return {};
    }
    // Drawn small and scaled up smoothly: about four pixels across the blur.
    const double scale = std::clamp(4 / std::max(radius, 1.0), 0.05, 1.0);
    // With radius 8 the scale is 0.5, so artwork 100 wide gives (100 + 16) * 0.5 = 58 pixels. From
    // radius 80 up the scale stays at 0.05.
    const QSize small(std::max(1, int(std::ceil((size.width() + 2 * radius) * scale))),
                      std::max(1, int(std::ceil((size.height() + 2 * radius) * scale))));
    QImage image(small, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(radius * scale, radius * scale, size.width() * scale, size.height() * scale), artwork);
    // SourceIn keeps the alpha already drawn and takes the colour from the fill, so the black
    // lands just where the artwork is.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), Qt::black);
    painter.end();
    return image;
}

void ArtworkShadow::paint(QPainter* painter) {
    const QSizeF size(width() - 2 * radius_, height() - 2 * radius_);
    if (cachedRadius_ != radius_ || cachedSize_ != size) {
        cached_ = silhouette(artwork_, size, radius_);
        cachedRadius_ = radius_;
        cachedSize_ = size;
    }
    if (cached_.isNull()) {
        return;
    }
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF(0, 0, width(), height()), cached_);
}

} // namespace tavrin::cube
