#pragma once

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <optional>

namespace tavrin::viewer {

// The pose every page gives its photo while the viewer is dragged: moved, scaled and turned about the
// photo's centre, its corners rounded.
struct ViewerMotion {
    QSizeF offset;
    double scale = 1;
    double rotation = 0; // degrees
    double cornerRadius = 0;

    bool operator==(const ViewerMotion&) const = default;
};

// A photo of `pixels` fitted into `area` with its aspect kept; the whole area when a side of the photo
// is under one pixel (its aspect is unknown).
QSizeF fittedPhotoSize(const QSize& pixels, const QSizeF& area);

// Where the zoom out of a grid tile starts, in the photo rectangle's own coordinates: the clip on the
// tile (`crop`) and the photo inside it (`photo`) scaled to cover the tile as the grid shows it, the top
// of a portrait photo, the middle of a landscape one.
struct OpeningFrames {
    QRectF crop;
    QRectF photo;
};
// None when the photo rectangle or the tile is empty: there is nothing to zoom from or to.
std::optional<OpeningFrames> openingFrames(const QRectF& tile, const QRectF& photoRect);

// The page pose for a dismiss drag moved by `offset` in a viewer `height` points tall.
ViewerMotion viewerMotion(const QSizeF& offset, double height, double cornerRadius, bool rounding, bool reduceMotion);

// What a dismiss drag released with `translation` and `velocity` does.
enum class DismissRelease { Close, SnapBack };
DismissRelease dismissRelease(const QSizeF& translation, const QPointF& velocity);
// The chrome's opacity while the photo is pulled `height` points: full from 115 points.
double chromeOpacityForPull(double height);

// The rectangle the displayed photo fills in a viewer `rect` under `motion`, for its flight home.
QRectF closingPhotoRect(const QSize& pixels, const QRectF& rect, const ViewerMotion& motion);

} // namespace tavrin::viewer
