#include "HeldPicture.h"

namespace tavrin::preview {

HeldPicture::HeldPicture(QQuickItem* parent) : QQuickPaintedItem(parent), boost_([this] { update(); }) {
    setAntialiasing(true);
    connect(this, &HeldPicture::appearanceChanged, this, [this] { update(); });
}

void HeldPicture::setImage(const QImage& image) {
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

QImage HeldPicture::shownImage() const {
    if (held_) {
        if (auto boosted = boost_.boostOf(image_)) {
            return *boosted;
        }
    }
    return image_;
}

} // namespace tavrin::preview
