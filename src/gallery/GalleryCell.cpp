/*
 * Keeps one tile's state and derives its look from it. Apart from show(), the setters only store
 * values, so a caller ends a batch of changes with updatePresentation(), which recomputes the look
 * and emits changed().
 */
#include "GalleryCell.h"

namespace tavrin::gallery {

void GalleryCell::show(const QImage& image) {
    // Two null images do not count as the same picture, so showing null again still refreshes the
    // look.
    if (!image_.isNull() && !image.isNull() && image.cacheKey() == image_.cacheKey()) {
        return;
    }
    image_ = image;
    updatePresentation();
}

void GalleryCell::setActionable(bool actionable, QString accessibleName) {
    actionable_ = actionable;
    accessibleName_ = std::move(accessibleName);
}

void GalleryCell::updatePresentation() {
    look_ = lookOf({asset, !image_.isNull(), hiddenAssets, deleting, refracted, picked});
    Q_EMIT changed();
}

QRectF GalleryCell::imageFrame(QSizeF bounds) const {
    return gallery::imageFrame(bounds, image_.size());
}

void GalleryCell::prepareForReuse() {
    identifier.reset();
    asset.reset();
    picked = false;
    image_ = QImage();
    artworkOpacity_ = 1;
    artworkOpacityAnimates_ = false;
    look_ = {};
}

} // namespace tavrin::gallery
