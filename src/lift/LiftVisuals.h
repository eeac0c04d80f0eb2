#pragma once

#include "Lift.h"

#include <QImage>
#include <QRectF>

namespace tavrin::lift {

// Where one card of a lift is drawn: its frame in the tab (window coordinates), corners, tilt in
// degrees, scale about its centre and opacity. The lift's changes animate between these poses.
struct CardPose {
    QRectF frame;
    double radius = 0;
    double rotation = 0;
    double scale = 1;
    double opacity = 1;

    bool operator==(const CardPose&) const = default;
};

// The cards of a lift by stage: on its tile while touched, at drag size under the finger while held
// (the companions fanned out behind in their stack slots), shrinking into the bottom target while burned,
// back on their tiles (or sinking and fading without one) while returning, out through the left edge
// while departing. Pure functions.
namespace visuals {

// The lead card's drag size and its corner radius.
QSizeF dragSize(const Lift& lift, const QRectF& bounds);
CardPose leadCard(const Lift& lift, const QRectF& bounds, bool reduceMotion);
// The companion at stack position `index` (1 for the first).
CardPose stackedCard(const Lift& lift, const StackPhoto& photo, int index, const QRectF& bounds, bool reduceMotion);
// The lead card of a viewer closed by a drag, on its flight into the tile at media time `now`: the
// source's size, corners and tilt on the lift's start at the beginning, the tile's at the end.
CardPose dismissalCard(const Lift& lift, const DismissalFlight& flight, double now);
// The lifted layer's shadow opacity: only while held or departing, and never once landed.
double shadowOpacity(const Lift& lift);

} // namespace visuals

} // namespace tavrin::lift
