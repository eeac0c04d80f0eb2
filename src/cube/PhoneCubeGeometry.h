#pragma once

#include "link/presence/TavrinFilePreview.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>

namespace tavrin::cube {

using Pose = link::TavrinFilePreview::Pose;
using CubeLayout = link::TavrinFilePreview::Layout;

// The cube passed between two phones: which end of the hand-over this phone is.
enum class PhoneCubeMode { Sending, Receiving };

// The cube artwork's width to height.
inline constexpr double kPhoneCubeAspect = 1.1487179487179486;

// The geometry of the passed cube, as pure functions of their inputs. Points are the view's own
// coordinates (its top left is 0, 0), angles degrees. The other phone's edge is the right one.

// The cube's width on a view of this size.
double phoneCubeWidth(QSizeF size);

// The edge pose of an offer or parking that carries none: its height, half inside the edge, upright.
Pose defaultEdgePose(double height, double width);

// The idle bob of the cube resting in the edge, `seconds` after it was parked: it fades in over 0.45 s.
struct EdgeWobble {
    QPointF offset;
    double angle = 0;
};
EdgeWobble edgeWobble(double seconds);

// Where a cube with this edge pose rests in the right edge's opening: on the receiving phone fraction 0
// puts it just outside the edge and 1 just inside; the sending phone mirrors it. Under reduced motion it
// is upright and still; otherwise, given the seconds since it was parked, it bobs.
CubeLayout edgeLayout(const Pose& pose, QSizeF size, PhoneCubeMode mode, bool reduceMotion,
                      std::optional<double> secondsParked);

// How far the gripped cube's part that was hidden beyond the right edge reaches past it, at least 1 pt.
double hiddenExtent(const CubeLayout& grabbed, double viewWidth);

// The edge's pull while the receiving phone pulls the cube in `dx` points from where it was gripped: the
// giving phone's pull at rest, falling to min(that, 0.16) once the hidden part is in; in 1/250 steps.
double incomingEdgePull(double dx, double extent, double offerPull);

// What letting go of the gripped cube means, from the final horizontal travel and the leftmost one.
enum class GripRelease { Accept, SendBack, Settle };
GripRelease gripRelease(double dx, double leftmost);

// The pose the accepted cube is handed over in: where its centre ended on the view, how much of it is on
// screen, its width and angle.
Pose acceptedReleasePose(QPointF translation, const CubeLayout& grabbed, QSizeF view);

// The sending phone's edge pull while its user drags the parked cube `dx` points.
double senderEdgePull(double parkedPull, double dx);
// The sending phone lets go of its parked cube: a drag left of this withdraws it.
inline constexpr double kWithdrawTravel = -48;

// Where a touch may grip the cube resting at this layout: its rotated bounding box and 8 pt more.
QRectF gripFrame(const CubeLayout& layout);

// Where the receiving phone's name hint starts beside a cube of this size and angle centred at `center`.
QPointF receivingCueOrigin(QPointF center, QSizeF cube, double angle);

// The sending phone's waiting label beside its cube: its width and centre on a view of this width, and
// how much of that width, from its left end, lies clear of the drawn cube: the text keeps to that part,
// since the label's right end reaches under the cube's left corner.
struct WaitingLabel {
    double width = 0;
    QPointF center;
    double clearWidth = 0;
};
WaitingLabel waitingLabel(QPointF cubeCenter, double cubeWidth, double viewWidth);
inline constexpr double kWaitingLabelGap = 8;

} // namespace tavrin::cube
