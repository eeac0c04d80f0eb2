/*
 * Computes the frames and motion of the viewer's opening zoom and its pull to dismiss, as pure
 * functions without shared state. While a pull lasts, its offset gives the motion and chrome
 * opacity; on release, the travel and velocity decide between closing and snapping back.
 * closingPhotoRect() takes that same motion to find where the photo is on screen.
 */
#include "ViewerGeometry.h"

#include <algorithm>
#include <cmath>

namespace tavrin::viewer {

namespace {
// A pull of this many points closes the viewer on its own, and the chrome is back in full.
constexpr double kClosingPull = 115;
// A shorter pull closes with a flick at least this fast in its direction.
constexpr double kFlickPull = 35;
constexpr double kFlickSpeed = 760;
} // namespace

QSizeF fittedPhotoSize(const QSize& pixels, const QSizeF& area) {
    // Without a usable pixel size there is no aspect ratio to divide by, so the whole area is
    // used.
    if (pixels.width() < 1 || pixels.height() < 1) {
        return area;
    }
    const double aspect = double(pixels.width()) / pixels.height();
    // The tighter side wins: 4000 by 3000 pixels in a 390 by 800 area would need a width of 1067
    // at full height, so the result is 390 by 292.5.
    const double width = area.height() * aspect < area.width() ? area.height() * aspect : area.width();
    return {width, width / aspect};
}

std::optional<OpeningFrames> openingFrames(const QRectF& tile, const QRectF& photoRect) {
    if (photoRect.isEmpty() || tile.isEmpty()) {
        return std::nullopt;
    }
    const QRectF crop = tile.translated(-photoRect.topLeft());
    // The larger ratio makes the picture cover the tile: a 300 by 400 photo over a 100 by 100 tile
    // gets k = 1/3 and measures 100 by 133.3.
    const double k = std::max(crop.width() / photoRect.width(), crop.height() / photoRect.height());
    const QSizeF covering(photoRect.width() * k, photoRect.height() * k);
    // Portrait pictures keep their top edge in the tile and lose the bottom; others are centred,
    // both relative to the crop.
    const double y = covering.width() < covering.height() ? 0 : (crop.height() - covering.height()) * 0.5;
    return OpeningFrames{crop, QRectF(QPointF((crop.width() - covering.width()) * 0.5, y), covering)};
}

ViewerMotion viewerMotion(const QSizeF& offset, double height, double cornerRadius, bool rounding, bool reduceMotion) {
    ViewerMotion motion;
    motion.cornerRadius = rounding ? cornerRadius : 0;
    // Reduced motion drops the movement, tilt and shrinking but keeps the corner radius set above.
    if (reduceMotion) {
        return motion;
    }
    motion.offset = QSizeF(0.86 * offset.width(), 0.82 * offset.height());
    motion.rotation = std::clamp(offset.width() / 10, -13.0, 13.0);
    // At least 1, so a zero height cannot divide by zero. With a height of 800 the photo shrinks
    // over 288 points: a pull of 144 gives 0.82, and 0.64 is the smallest scale.
    const double shrinkingPull = 0.36 * height < 1 ? 1 : 0.36 * height;
    motion.scale = 1 - 0.36 * std::min(std::abs(offset.height()) / shrinkingPull, 1.0);
    return motion;
}

DismissRelease dismissRelease(const QSizeF& translation, const QPointF& velocity) {
    const double pull = translation.height();
    const bool far = std::abs(pull) >= kClosingPull;
    // The product is positive only when pull and velocity point the same way: 40 points down
    // closes at 800 downward but snaps back at 800 upward.
    const bool flicked = std::abs(pull) >= kFlickPull && std::abs(velocity.y()) > kFlickSpeed && pull * velocity.y() > 0;
    return far || flicked ? DismissRelease::Close : DismissRelease::SnapBack;
}

double chromeOpacityForPull(double height) { return std::min(std::abs(height) / kClosingPull, 1.0); }

// Rotation is left out: the result is the upright fitted photo, scaled about its centre and then
// moved.
QRectF closingPhotoRect(const QSize& pixels, const QRectF& rect, const ViewerMotion& motion) {
    const QSizeF size = fittedPhotoSize(pixels, rect.size()) * motion.scale;
    const QPointF center(rect.center().x() + motion.offset.width(), rect.center().y() + motion.offset.height());
    return QRectF(center - QPointF(size.width() / 2, size.height() / 2), size);
}

} // namespace tavrin::viewer
