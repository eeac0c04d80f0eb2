/*
 * Paints a rounded shadow from a blurred image cached by card size, corner radius and blur. The
 * cached shape is plain black; strength and darkness enter only as the painter's opacity, so
 * changing them repaints without making the shape again.
 */
#include "LiftShadow.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace tavrin::preview {

LiftShadow::LiftShadow(QQuickItem* parent) : QQuickPaintedItem(parent) {
    connect(this, &LiftShadow::appearanceChanged, this, [this] { update(); });
}

QImage LiftShadow::shape(QSizeF card, double radius, double blur) {
    // Drawn small and smoothly scaled up twice: a cheap blur of the right width, made once per size.
    constexpr double kScale = 0.125;
    const QSizeF whole(card.width() + 2 * blur, card.height() + 2 * blur);
    // At least 1 pixel each way. A 300 x 200 card with a blur of 40 covers 380 x 280 points, an
    // eighth of which is 47.5 x 35, so 48 x 35 pixels.
    const QSize small(std::max(1, int(std::ceil(whole.width() * kScale))), std::max(1, int(std::ceil(whole.height() * kScale))));
    QImage image(small, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(kScale, kScale);
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(blur, blur), card), radius, radius);
    painter.fillPath(path, Qt::black);
    painter.end();
    // Halving the image merges neighboring pixels, and enlarging it again spreads them: 48 pixels
    // go to 24, each covering about 16 points of the card.
    const QImage spread = image.scaled(small / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return spread.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void LiftShadow::paint(QPainter* painter) {
    const double alpha = opacity(strength_, preservesHDR_, darkness_);
    // Without room beyond the blur margins there is no card left to cast a shadow.
    if (alpha <= 0 || width() <= 2 * blur_ || height() <= 2 * blur_) {
        return;
    }
    const QSizeF card(width() - 2 * blur_, height() - 2 * blur_);
    if (card != cachedFor_ || cornerRadius_ != cachedRadius_ || blur_ != cachedBlur_) {
        cached_ = shape(card, cornerRadius_, blur_);
        cachedFor_ = card;
        cachedRadius_ = cornerRadius_;
        cachedBlur_ = blur_;
    }
    painter->setOpacity(alpha);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Stretched back to full size, then moved down by drop_, so the image reaches below the item's
    // own bottom edge.
    painter->drawImage(QRectF(0, drop_, width(), height()), cached_);
}

} // namespace tavrin::preview
