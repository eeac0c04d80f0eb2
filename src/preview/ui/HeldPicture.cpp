/*
 * Holds a picture and picks the version to paint. Setters ignore an unchanged value, and those
 * that affect the boost call updateBoost(); boost_ asks for a repaint when its copy arrives.
 * shownImage() takes the boost or the original first and greys it last.
 */
#include "HeldPicture.h"

namespace tavrin::preview {

HeldPicture::HeldPicture(QQuickItem* parent) : QQuickPaintedItem(parent), boost_([this] { update(); }) {
    setAntialiasing(true);
    connect(this, &HeldPicture::appearanceChanged, this, [this] { update(); });
}

void HeldPicture::setImage(const QImage& image) {
    // Equal pixels in a separately made image have another key and count as a new picture.
    if (image.cacheKey() == image_.cacheKey()) {
        return;
    }
    image_ = image;
    updateBoost();
    update();
    Q_EMIT imageChanged();
}

void HeldPicture::setHeld(bool held) {
    if (held == held_) {
        return;
    }
    held_ = held;
    updateBoost();
    update();
    Q_EMIT heldChanged();
}

void HeldPicture::setExtendedRange(bool extended) {
    if (extended == extendedRange_) {
        return;
    }
    extendedRange_ = extended;
    updateBoost();
    Q_EMIT heldChanged();
}

void HeldPicture::setGrayscale(bool grayscale) {
    if (grayscale == grayscale_) {
        return;
    }
    grayscale_ = grayscale;
    Q_EMIT appearanceChanged();
}

QImage HeldPicture::shownImage() const {
    QImage shown = image_;
    if (held_) {
        if (auto boosted = boost_.boostOf(image_)) {
            shown = *boosted;
        }
    }
    if (!grayscale_ || shown.isNull()) {
        return shown;
    }
    // Keyed on the image shown, not on image_, so a boost that arrives or a hold that ends gets
    // its own grey copy.
    if (greyOf_ != shown.cacheKey()) {
        grey_ = greyed(shown);
        greyOf_ = shown.cacheKey();
    }
    return grey_;
}

QImage HeldPicture::greyed(const QImage& image) {
    QImage grey = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            // qGray weighs the channels 11, 16 and 5 out of 32: red 200, green 100, blue 50 give
            // 4050 / 32, so 126.
            const int level = qGray(line[x]);
            line[x] = qRgba(level, level, level, qAlpha(line[x]));
        }
    }
    return grey;
}

} // namespace tavrin::preview
