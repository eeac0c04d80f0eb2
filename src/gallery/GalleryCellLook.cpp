/*
 * Decides what a gallery tile draws from its state, and where its picture and video badge sit.
 * lookOf() builds on isHidden(): hiding wins over refraction, and refraction replaces the plain
 * image, so imageShown and refractionShown are never both true. These are free functions without
 * stored state.
 */
#include "GalleryCellLook.h"

#include <algorithm>

namespace tavrin::gallery {

bool isHidden(const GalleryCellFields& fields) {
    return fields.deleting || (fields.asset && fields.hiddenAssets.contains(fields.asset->localIdentifier));
}

GalleryCellLook lookOf(const GalleryCellFields& fields) {
    const bool hidden = isHidden(fields);
    GalleryCellLook look;
    look.refractionShown = !hidden && fields.refracted;
    look.imageShown = !hidden && !look.refractionShown;
    // The refraction draws its own badge.
    look.videoBadgeShown =
        look.imageShown && fields.asset && fields.asset->mediaType == photostore::MediaType::Video;
    look.clips = !look.refractionShown;
    look.pickedMarkShown = !hidden && fields.asset && fields.picked;
    if (fields.deleting) {
        look.background = GalleryCellLook::Background::Black;
    } else if (hidden || look.refractionShown || fields.hasImage) {
        look.background = GalleryCellLook::Background::Clear;
    } else {
        look.background = GalleryCellLook::Background::EmptyFill;
    }
    return look;
}

QRectF imageFrame(QSizeF bounds, QSizeF image) {
    if (!(image.width() > 0) || !(image.height() > 0)) {
        return QRectF(QPointF(0, 0), bounds);
    }
    const double scale = std::max(bounds.width() / image.width(), bounds.height() / image.height());
    const QSizeF drawn = image * scale;
    // A 400 x 200 landscape in a 100 x 100 tile scales by 0.5 to 200 x 100 and starts at x -50; a
    // 200 x 400 portrait becomes 100 x 200 at the origin.
    const double y = drawn.width() < drawn.height() ? 0 : (bounds.height() - drawn.height()) / 2;
    return QRectF(QPointF((bounds.width() - drawn.width()) / 2, y), drawn);
}

QRectF videoBadgeFrame(QSizeF bounds) {
    return QRectF(bounds.width() - 25, bounds.height() - 25, 20, 20);
}

} // namespace tavrin::gallery
