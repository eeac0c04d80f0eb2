/*
 * Computes the pose of each card of a lift from the lift's state and the tab's bounds, storing
 * nothing between calls. For the lead and its companions the stage first picks a frame, then
 * scale, shift and opacity are laid over it. A viewer closed by a drag takes another path:
 * DismissalFlight::make fixes the flight's limits and times once, and dismissalCard then turns a
 * moment of that flight into a pose.
 */
#include "LiftVisuals.h"

#include "link/presence/TavrinFilePreview.h"
#include "preview/CardSizes.h"

#include <algorithm>
#include <cmath>

namespace tavrin::lift::visuals {

namespace {

constexpr double kLeadTilt = -8;
constexpr double kFallenScale = 0.12;
constexpr double kLostScale = 0.8;
constexpr double kLostSink = 48;
constexpr double kDepartureX = -32;

// These stages share the shrunken, invisible look, so going from Burning to ConfirmingDeletion
// changes neither scale nor opacity.
bool falls(LiftStage stage) {
    return stage == LiftStage::Burning || stage == LiftStage::ConfirmingDeletion || stage == LiftStage::Departing;
}

QRectF centredOn(QPointF center, QSizeF size) { return {center - QPointF(size.width() / 2, size.height() / 2), size}; }

} // namespace

QSizeF dragSize(const Lift& lift, const QRectF& bounds) {
    return preview::photoCardDragSize(lift.imageSize(), bounds.size());
}

CardPose leadCard(const Lift& lift, const QRectF& bounds, bool reduceMotion) {
    CardPose pose;
    // A lost card has no tile to fly to, so it takes the drag-size frame at the lift's location
    // below and sinks from there.
    const bool lost = lift.stage == LiftStage::Returning && !lift.destination;
    if (lift.stage == LiftStage::Touching) {
        pose.frame = lift.source;
        pose.radius = lift.sourceRadius;
        pose.rotation = lift.sourceRotation;
    } else if (lift.stage == LiftStage::Returning && lift.destination) {
        pose.frame = *lift.destination;
    } else {
        const QSizeF size = dragSize(lift, bounds);
        pose.frame = centredOn(lift.location, size);
        pose.radius = preview::liftedCardRadius(size);
        pose.rotation = reduceMotion ? 0 : kLeadTilt;
    }
    // With reduced motion no shrinking, sinking or exit to the left is applied, and a card that
    // goes away does so by opacity alone.
    if (!reduceMotion) {
        pose.scale = falls(lift.stage) ? kFallenScale : lost ? kLostScale : 1;
        if (lost) {
            pose.frame.translate(0, kLostSink);
        }
        if (lift.stage == LiftStage::Departing) {
            // moveCenter keeps the size. With bounds from 0 to 800 in height the centre lands on
            // (-32, 400); a card 200 wide, scaled by 0.12 about its centre, then spans about -44
            // to -20 and is wholly outside.
            pose.frame.moveCenter(QPointF(bounds.left() + kDepartureX, bounds.top() + bounds.height() / 2));
        }
    }
    pose.opacity = falls(lift.stage) || lost ? 0 : 1;
    return pose;
}

CardPose stackedCard(const Lift& lift, const StackPhoto& photo, int index, const QRectF& bounds, bool reduceMotion) {
    CardPose pose;
    const bool returning = lift.stage == LiftStage::Returning;
    // A known tile wins even over a photo that never joined the stack. A companion without one
    // keeps its place while returning and only fades, unlike the lead, which also sinks.
    if (returning && photo.destination) {
        pose.frame = *photo.destination;
    } else if (!photo.joined) {
        pose.frame = photo.source;
    } else {
        // The slots are derived from the lead's held pose, not from leadCard's result, so size and
        // tilt here must stay the same as in its drag branch.
        const link::TavrinFilePreview::Layout lead{centredOn(lift.location, dragSize(lift, bounds)),
                                                   reduceMotion ? 0.0 : kLeadTilt};
        const auto slot = link::TavrinFilePreview::stackLayout(index, lead);
        pose.frame = slot.rect;
        pose.radius = preview::liftedCardRadius(slot.rect.size());
        pose.rotation = reduceMotion ? 0 : slot.angle;
    }
    pose.scale = falls(lift.stage) && !reduceMotion ? kFallenScale : 1;
    pose.opacity = falls(lift.stage) || (returning && !photo.destination) ? 0 : 1;
    if (lift.stage == LiftStage::Departing && !reduceMotion) {
        // Only x changes, so the companions keep their heights on the way out. With the left bound
        // at 0 a frame 200 wide gets left = -132, which puts its centre at -32 like the lead's.
        pose.frame.moveLeft(bounds.left() + kDepartureX - pose.frame.width() / 2);
    }
    return pose;
}

CardPose dismissalCard(const Lift& lift, const DismissalFlight& flight, double now) {
    // A duration of 0 counts as a finished flight and avoids the division; a `now` before the
    // start is held at 0 below.
    const double elapsed = flight.duration > 0 ? (now - flight.startedAt) / flight.duration : 1.0;
    const double t = elapsed > 0 ? std::min(elapsed, 1.0) : 0.0;
    // Flat at both ends; the release velocity carries the card on at first and dies out.
    const double e = 15 * std::pow(t, 4) - 24 * std::pow(t, 5) + 10 * std::pow(t, 6);
    // At t = 0 this grows at the rate of trajectoryDuration, so at playback speed 1 the card
    // leaves with the release velocity. At t = 1 both it and its slope are 0, so the card ends on
    // the target. Halfway, e is 0.344 and the carry is 0.156 of trajectoryDuration.
    const double carry = flight.trajectoryDuration * t * std::pow(1 - t, 3) * (1 + 3 * t);
    const QSizeF from = lift.source.size();
    const QSizeF to = flight.destination.size();
    const QSizeF size(from.width() + e * (to.width() - from.width()), from.height() + e * (to.height() - from.height()));
    const QPointF target = flight.destination.center();
    const QPointF center(lift.start.x() + e * (target.x() - lift.start.x()) + carry * flight.velocity.width(),
                         lift.start.y() + e * (target.y() - lift.start.y()) + carry * flight.velocity.height());
    CardPose pose;
    pose.frame = centredOn(center, size);
    // Corners and tilt reach 0 together with e = 1, which matches leadCard's pose for a return to
    // the same tile.
    pose.radius = (1 - e) * lift.sourceRadius;
    pose.rotation = (1 - e) * lift.sourceRotation;
    return pose;
}

double shadowOpacity(const Lift& lift) {
    if (lift.landed) {
        return 0;
    }
    return lift.stage == LiftStage::Held || lift.stage == LiftStage::Departing ? 1 : 0;
}

} // namespace tavrin::lift::visuals

namespace tavrin::lift {

DismissalFlight DismissalFlight::make(const QRectF& destination, const QSizeF& velocity, double playbackSpeed,
                                      double now) {
    const double speed = std::hypot(velocity.width(), velocity.height());
    DismissalFlight flight;
    flight.destination = destination;
    // Slower releases keep their velocity, as the factor is then 1; one at twice kMaxSpeed is
    // halved in both directions, so its heading stays.
    flight.velocity = velocity * (kMaxSpeed / std::max(speed, kMaxSpeed));
    // Ranges from 0.25 for a card at rest to 0.34 at kMaxSpeed or above; half of kMaxSpeed gives
    // 0.295.
    flight.trajectoryDuration = 0.25 + 0.09 * std::min(speed / kMaxSpeed, 1.0);
    // Playback speed shortens only the clock: 0.34 at speed 1.2 lasts about 0.283, while the carry
    // still scales with 0.34.
    flight.duration = flight.trajectoryDuration / (playbackSpeed > 0 ? playbackSpeed : 1.0);
    flight.startedAt = now;
    return flight;
}

} // namespace tavrin::lift
