/*
 * Paints a picture into a rounded card: the clip is set first so that it cuts both the fill and
 * the picture, then shownImage() supplies the boosted, grey or plain version. pictureRect() places
 * it, and FileThumbnailCard shares that placement.
 */
#include "PhotoCard.h"

#include <QPainter>
#include <QPainterPath>

namespace tavrin::preview {

namespace {
// The system's tertiary fill on the dark Photos tab.
const QColor kTertiaryFill(118, 118, 128, 61);
} // namespace

void PhotoCard::setBoostsSDR(bool boosts) {
    if (boosts == boostsSDR_) {
        return;
    }
    boostsSDR_ = boosts;
    // Called after the flag is stored, since updateBoost() reads it through boosts().
    updateBoost();
    Q_EMIT heldChanged();
}

QRectF PhotoCard::pictureRect(QSizeF picture, QSizeF size, bool cropped) {
    if (picture.isEmpty() || size.isEmpty()) {
        return {};
    }
    // A 400 x 200 picture in a 100 x 100 card becomes 200 x 100 at x -50 when cropped, its sides
    // cut by the clip, and 100 x 50 at y 25 when fitted.
    const QSizeF scaled = picture.scaled(size, cropped ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    const double x = (size.width() - scaled.width()) / 2;
    // A cropped portrait photo shows its top.
    const bool top = cropped && picture.height() > picture.width();
    const double y = top ? 0 : (size.height() - scaled.height()) / 2;
    return {QPointF(x, y), scaled};
}

void PhotoCard::paint(QPainter* painter) {
    const QRectF bounds(0, 0, width(), height());
    QPainterPath clip;
    clip.addRoundedRect(bounds, cornerRadius_, cornerRadius_);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setClipPath(clip);
    if (!clearBackground_) {
        painter->fillRect(bounds, kTertiaryFill);
    }
    const QImage shown = shownImage();
    if (!shown.isNull()) {
        painter->drawImage(stretched_ ? bounds : pictureRect(shown.size(), bounds.size(), cropped_), shown);
    }
}

} // namespace tavrin::preview
