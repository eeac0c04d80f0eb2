#pragma once

#include "platform/photostore/Asset.h"

#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>

namespace tavrin::gallery {

// What one grid tile shows, as the grid configures it.
struct GalleryCellFields {
    // None for placeholders and cached substitutes.
    photostore::AssetRef asset;
    bool hasImage = false;
    QSet<QString> hiddenAssets;
    bool deleting = false;
    // The edge light refracts the tile (the surface's reach rule for its window frame).
    bool refracted = false;
    // A picking click chose the photo for the next lifted stack.
    bool picked = false;
};

// How the tile draws those fields.
struct GalleryCellLook {
    enum class Background { Clear, Black, EmptyFill };

    bool imageShown = false;
    bool videoBadgeShown = false;
    // The tile is drawn through the edge light's refraction, beyond its own bounds.
    bool refractionShown = false;
    Background background = Background::Clear;
    bool clips = true;
    bool pickedMarkShown = false;

    bool operator==(const GalleryCellLook&) const = default;
};

// A deleting tile is black; a hidden one clear and empty; a tile without a picture shows the empty fill.
GalleryCellLook lookOf(const GalleryCellFields& fields);

// Whether the tile draws nothing of its photo: it is deleting, or its asset is hidden.
bool isHidden(const GalleryCellFields& fields);

// The image's frame inside a tile of `bounds`: the image fills the square, a portrait one aligned to
// the top, a landscape one centred. An image without area fills the tile.
QRectF imageFrame(QSizeF bounds, QSizeF image);

// The play badge of a video tile: 20 x 20 points, 5 from the bottom right corner.
QRectF videoBadgeFrame(QSizeF bounds);

} // namespace tavrin::gallery
