#pragma once

#include <QPointF>
#include <QRectF>

namespace tavrin::surface {

// Two dead bands exist on purpose. Side, bottom, try-out and invitation pulls compare in single
// precision, so exactly 0.06 is not engaged; the clipboard and the gradient compare doubles against
// the single-precision 0.06 widened, so 0.06 itself counts as engaged.
// How far past the dead band a pull is, in single precision: 0 at 0.06, 1 at 1, negative below the band.
inline float pastDeadBand(float pull) {
    return (pull - 0.06F) / 0.94F;
}
inline bool isEngaged(double pull) {
    return pastDeadBand(static_cast<float>(pull)) > 0.0F;
}
inline constexpr double kWideDeadBand = static_cast<double>(0.06F); // 0.05999999865889549
inline bool isEngagedWide(double pull) { return pull > kWideDeadBand; }

// Where a side pull makes a drop ready: a release from there sends, and the light's gradient arms.
inline constexpr double kDropZonePull = 0.75;
// The level the side light holds while something is on its way through the edge: a released or still
// queued send, an arrival streaming in, a try-out cube sent or coming back.
inline constexpr double kHeldPull = 0.84;

// The side zone of one surface: `frame` is the surface in global coordinates, `width` the width its
// ramp is measured on (the laid-out width for item drags, the frame's width for the try-out drag) and
// `inset` the surface's file inset.
struct SideZone {
    QRectF frame;
    double width = 0;
    double inset = 0;
    bool rightEdge = false;

    double edgeDistance(double globalX) const;
    double ramp() const;
    // The pull is 1 up to the inset, falls linearly to 0 at inset + ramp and stays 0 beyond.
    double pull(double globalX) const;
    // The global x at which the pull is 0.75, the ready-to-send threshold.
    double dropBoundaryX() const;
    // On the surface's side of the edge, but with a pull below 0.75.
    bool isOutsideFileDropZone(double globalX) const;

private:
    // Where x lies along the ramp: negative inside the inset, 1 and more past its end.
    double rampFraction(double globalX) const;
};

// The bottom (burn) drop target: the region it belongs to and the footer height at its bottom.
struct TavrinBottomTarget {
    QRectF bounds;
    double footerInset = 0;

    // 0...1: 0 at footerInset + 52 above the bottom of `bounds`, 1 from 32 above it down to it. A finger
    // that moved less than 28 down from `start`, strayed sideways or left the bounds below gives 0.
    double pull(QPointF point, QPointF start) const;
};

} // namespace tavrin::surface
