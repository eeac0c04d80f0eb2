/*
 * Drives the pairing cube's motion from touch events: it arrives, floats, follows the finger, and
 * is then sent to a side, thrown down or sprung back. handleHold() leads through grab() to drag(),
 * which picks a side with sideFor() and goes on to dragTowardSide(), throwDown() or resetDrag();
 * handleDownwardSwipe() reaches the same throw or reset without a hold. The paths share the hold
 * origin, the side drag, the frozen hover and the animated values, whose targets are the latest
 * position while the shown values may still lag. Poses and progress are computed for a given time,
 * and isAnimating() tells whether more frames are needed.
 */
#include "PairingCubeGestures.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace tavrin::cube {

namespace {

using gestures::GestureState;

// The spring of picking the cube up and of letting it go.
const auto kHoldSpring = animation::Animation::spring(0.33, 0.84);
const auto kArrivalSpring = animation::Animation::spring(0.71, 0.6);

constexpr double kArrivalDelay = 0.09;
constexpr double kFloatDelayAfterArrival = 0.62;
constexpr double kCueDelayAfterArrival = 0.3;
constexpr double kFloatPauseAfterRelease = 0.32;
// The wobble of a held cube runs one cycle in 5.8 s and eases in over half a second.
constexpr double kWobblePeriod = 5.8;
constexpr double kHeldTilt = -8;

double smoothstep(double u) {
    u = std::clamp(u, 0.0, 1.0);
    return u * u * (3 - 2 * u);
}

} // namespace

PairingCubeGestures::PairingCubeGestures(Scheduler& scheduler, PairingCubeHooks hooks, double aspect)
    : scheduler_(scheduler), hooks_(std::move(hooks)), aspect_(aspect), translationX_(scheduler),
      translationY_(scheduler), hold_(scheduler), arrival_(scheduler), fallOffset_(scheduler), downward_(scheduler),
      floatStarts_(std::numeric_limits<double>::infinity()) {}

double PairingCubeGestures::now() const { return scheduler_.clock().mediaTime(); }

// This hook is optional, and motion counts as allowed without it. The other hooks are called
// without such a test, so they have to be set.
bool PairingCubeGestures::reduceMotion() const { return hooks_.reduceMotion && hooks_.reduceMotion(); }

std::optional<animation::Animation> PairingCubeGestures::holdAnimation() const {
    return reduceMotion() ? std::nullopt : std::optional(kHoldSpring);
}

void PairingCubeGestures::changed() {
    if (onChanged) {
        onChanged();
    }
}

void PairingCubeGestures::appear() {
    if (reduceMotion()) {
        cubeArrived_ = true;
        arrowReady_ = true;
        arrival_.set(1, std::nullopt);
        changed();
        return;
    }
    // One handle holds both steps in turn, so cancelling it stops whichever is pending. Counted
    // from appear(), the cube arrives at 0.09 s, the arrow is ready at 0.39 s and the float starts
    // at 0.71 s.
    arrivalStep_ = scheduler_.after(kArrivalDelay, [this] {
        cubeArrived_ = true;
        arrival_.set(1, kArrivalSpring);
        floatStarts_ = now() + kFloatDelayAfterArrival;
        changed();
        arrivalStep_ = scheduler_.after(kCueDelayAfterArrival, [this] {
            arrowReady_ = true;
            changed();
        });
    });
}

void PairingCubeGestures::disappear() {
    arrivalStep_.cancel();
    // A falling cube is left to its fallEnd_ timer, which still has to call dismiss().
    if (held() && !falling()) {
        resetDrag(false);
    }
}

void PairingCubeGestures::enterBackground() {
    if (falling()) {
        // The fall is cut short here, and without the cancel the timer would call dismiss() a
        // second time.
        fallEnd_.cancel();
        hooks_.dismiss();
    } else if (held() || downward_.target() > 0) {
        // The test of downward_ catches a swipe, which moves the cube without setting holdOrigin_.
        resetDrag(false);
    }
}

bool PairingCubeGestures::canHold() const {
    const bool bothPaired = !hooks_.sideAvailable(PairingCubeSide::Mac) && !hooks_.sideAvailable(PairingCubeSide::Phone);
    return cubeArrived_ && hooks_.hasArtwork() && !bothPaired && !falling();
}

Hover PairingCubeGestures::hovering(double time) const {
    if (reduceMotion()) {
        return {};
    }
    // Before the first start time is set, floatStarts_ is infinite, which gives t = 0 and no
    // offset. The sines start at 0 too, so the float begins without a jump.
    const double t = std::max(time - floatStarts_, 0.0);
    return {{4 * std::sin(1.25 * t), 11 * std::sin(1.9 * t)}, 3.2 * std::sin(1.55 * t)};
}

Hover PairingCubeGestures::shownHover(double time) const {
    const Hover live = hovering(time);
    const double b = holdBlend(time);
    // Blends from the live float to the hover frozen at the grab, so neither picking up nor
    // letting go makes the cube jump. With a live offset of 8, a frozen one of 4 and b = 0.25, the
    // result is 7.
    return {live.offset + (heldHover_.offset - live.offset) * b, live.angle + (heldHover_.angle - live.angle) * b};
}

HeldMotion PairingCubeGestures::heldMotion(double time) const {
    if (reduceMotion() || !heldSince_) {
        return {};
    }
    const double elapsed = time - *heldSince_;
    // Reaches 1 after half a second and is 0.5 at 0.25 s. The vertical wobble is a cosine and
    // would start at its full 3.2 without this ramp.
    const double ramp = smoothstep(2 * elapsed);
    const double phase = std::max(elapsed, 0.0) * 2 * std::numbers::pi / kWobblePeriod;
    return {ramp * 2.6 * std::sin(phase), ramp * 3.2 * std::cos(phase),
            ramp * 2.4 * std::sin(phase + 0.55) * std::numbers::pi / 180};
}

void PairingCubeGestures::setTranslation(QPointF translation, const std::optional<animation::Animation>& animation) {
    translationX_.set(translation.x(), animation);
    translationY_.set(translation.y(), animation);
}

void PairingCubeGestures::handleHold(const PhotoGestureEvent& event, const QRectF& rect, double heldWidth) {
    if (falling()) {
        return;
    }
    switch (event.state) {
    case GestureState::Began:
        grab(event, rect);
        break;
    case GestureState::Changed:
    case GestureState::Ended:
        // Without an origin there was no grab, or a reset has already ended it while the finger
        // stayed down; the rest of that gesture is ignored.
        if (holdOrigin_) {
            drag(event, rect, heldWidth);
        }
        break;
    case GestureState::Cancelled:
    case GestureState::Failed:
        if (holdOrigin_) {
            resetDrag(false);
        }
        break;
    case GestureState::Possible:
        break;
    }
}

void PairingCubeGestures::grab(const PhotoGestureEvent& event, const QRectF& rect) {
    const Hover hover = hovering(now());
    const QPointF center = rect.center() + hover.offset;
    const auto animation = holdAnimation();
    // Frozen for the whole hold, because drag() and oppositeCueProgress() measure from the same
    // shifted centre. With the rect's centre at y = 400, a hover of 10 and the finger at 420, the
    // vertical translation is 10.
    heldHover_ = hover;
    holdOrigin_ = event.location;
    heldSince_ = now();
    hold_.set(1, animation);
    // The cube's centre jumps under the finger.
    setTranslation(event.location - center, animation);
    changed();
    hooks_.warmDiscovery();
    hooks_.controls(PairingCubeSide::Mac).trialLiftFeedback();
}

std::optional<PairingCubeSide> PairingCubeGestures::sideFor(double dx, double dy) const {
    // A side already taken is kept on the kKeepSide travel alone, before the downward test and
    // without asking whether it is still available. Travel counts positive toward the side: right
    // for the phone, left for the desktop.
    if (sideDrag_) {
        const double travel = sideDrag_->side == PairingCubeSide::Phone ? dx : -dx;
        if (travel >= kKeepSide) {
            return sideDrag_->side;
        }
    }
    const bool downward = dy >= kSideTravel && std::abs(dx) < dy;
    if (downward) {
        return std::nullopt;
    }
    // The desktop is asked first: a paired desktop with the finger far enough left gives no side.
    if (dx <= -kSideTravel) {
        return hooks_.sideAvailable(PairingCubeSide::Mac) ? std::optional(PairingCubeSide::Mac) : std::nullopt;
    }
    if (dx >= kSideTravel && hooks_.sideAvailable(PairingCubeSide::Phone)) {
        return PairingCubeSide::Phone;
    }
    return std::nullopt;
}

void PairingCubeGestures::drag(const PhotoGestureEvent& event, const QRectF& rect, double heldWidth) {
    const double dx = event.location.x() - holdOrigin_->x();
    const double dy = event.location.y() - holdOrigin_->y();
    const bool downward = dy >= kSideTravel && std::abs(dx) < dy;
    const std::optional<PairingCubeSide> side = sideFor(dx, dy);
    // Follows dy even before it reaches kSideTravel, but only while the drag is more downward than
    // sideways. An upward drag gives 0.
    downward_.set(!side && std::abs(dx) < dy ? dy : 0.0, std::nullopt);

    const QPointF center = rect.center() + heldHover_.offset;
    const std::optional<PairingCubeSide> previous =
        sideDrag_ ? std::optional(sideDrag_->side) : std::nullopt;
    if (previous && previous != side) {
        // The old side's controls are released before sideDrag_ is replaced, since resetDrag()
        // later reaches only the side stored there.
        const surface::TavrinControls old = hooks_.controls(*previous);
        old.endFileHold();
        old.cancel();
    }
    if (!side) {
        sideDrag_.reset();
    } else if (side != previous) {
        // Has to come before the translation moves below: startX is where the cube was heading
        // before this event, and oppositeCueProgress() measures from it.
        sideDrag_ = SideDrag{*side, center.x() + translationX_.target()};
    }
    // Follows the finger; a pick-up spring still running carries on from there.
    translationX_.moveBy(event.location.x() - center.x() - translationX_.target());
    translationY_.moveBy(event.location.y() - center.y() - translationY_.target());
    changed();

    const bool ended = event.state == GestureState::Ended;
    if (!side) {
        if (!ended) {
            hooks_.trackPreview(std::nullopt, 0, std::nullopt);
        } else if (dy >= kThrowTravel && downward) {
            throwDown(rect, heldWidth, event.velocity.y());
        } else {
            resetDrag(false);
        }
        return;
    }
    dragTowardSide(*side, event, rect, dx, heldWidth);
}

void PairingCubeGestures::dragTowardSide(PairingCubeSide side, const PhotoGestureEvent& event, const QRectF& rect,
                                         double dx, double heldWidth) {
    const surface::TavrinControls controls = hooks_.controls(side);
    const bool ended = event.state == GestureState::Ended;
    // A release too near the start or outside the drop zone ends here, before the controls are
    // given another position to track.
    if (ended && (std::abs(dx) < kCommitTravel || controls.isOutsideFileDropZone(event.location.x()))) {
        resetDrag(false);
        return;
    }
    controls.trackHeldFile(event.location, std::nullopt);
    // The finger can be back within kSideTravel while the side is still kept; the controls then
    // get no position.
    const double pull =
        controls.track(std::abs(dx) < kSideTravel ? std::nullopt : std::optional(event.location.x()));
    const bool commit = std::abs(dx) >= kCommitTravel && pull >= kCommitPull;
    controls.setFileDropReady(commit && !ended);
    const Pose pose = heldPose(event.location, rect, side, heldWidth, now());
    if (!ended) {
        hooks_.trackPreview(side, pull, pull > 0 ? std::optional(pose) : std::nullopt);
        return;
    }
    if (!commit) {
        resetDrag(false);
        return;
    }
    const bool accepted = hooks_.connect(side, pose, pull);
    if (side == PairingCubeSide::Mac && accepted) {
        departure_ = Departure{event.location - rect.topLeft(), now()};
    }
    // The pose and pull were taken before this reset, which clears the hold they depend on. A
    // refused connection resets like an abandoned drag, preview included.
    resetDrag(accepted);
}

Pose PairingCubeGestures::heldPose(QPointF location, const QRectF& rect, PairingCubeSide side, double heldWidth,
                                   double time) const {
    const HeldMotion wobble = heldMotion(time);
    double angle = reduceMotion() ? 0.0 : kHeldTilt + wobble.angle * 180 / std::numbers::pi;
    const QPointF p(location.x() + wobble.offsetX, location.y() + wobble.offsetY);
    const double edge = side == PairingCubeSide::Phone ? rect.right() - p.x() : p.x() - rect.left();
    Pose pose;
    pose.y = std::clamp((p.y() - rect.top()) / std::max(rect.height(), 1.0), 0.0, 1.0);
    // The share of the cube's width past the side's edge. With a width of 100, a centre 50 points
    // inside gives 0, one on the edge 0.5 and one 50 points beyond it 1.
    pose.fraction = std::clamp(0.5 - edge / std::max(heldWidth, 1.0), -8.0, 4.0);
    pose.width = std::clamp(heldWidth, 1.0, 1024.0);
    pose.aspect = std::clamp(aspect_, 0.25, 8.0);
    pose.angle = std::clamp(angle, -15.0, 15.0);
    return pose;
}

void PairingCubeGestures::throwDown(const QRectF& rect, double width, double velocity) {
    hooks_.trackPreview(std::nullopt, 0, std::nullopt);
    if (reduceMotion()) {
        fallDuration_ = 0;
        changed();
        hooks_.dismiss();
        return;
    }
    // From the rect's middle the cube has to travel half the height plus its own width. With a
    // height of 800, a width of 120 and 200 already travelled, 320 remain; the next line keeps the
    // fall at least one width long.
    const double remaining = (rect.height() / 2 + width) - translationY_.target();
    const double distance = std::max(width, remaining);
    const double speed = std::max(velocity, 0.0);
    // Constant acceleration from the release speed over the distance.
    const double duration = 2 * distance / (speed + std::sqrt(speed * speed + 2 * kFallAcceleration * distance));
    // The release speed as a share of the fall's average speed, between 0 and 1. It is the curve's
    // starting slope, so the cube leaves the finger without a change of speed.
    const double slope = speed * duration / distance;
    fallDuration_ = duration;
    // Control points at thirds make the curve's x equal to time, and its y becomes slope * u + (1
    // - slope) * u * u, which is constant acceleration. From rest, half the time covers a quarter
    // of the distance.
    const auto fall = animation::Animation::timingCurve(
        animation::TimingCurve(1.0 / 3, slope / 3, 2.0 / 3, (slope + 1) / 3), duration);
    fallOffset_.set(distance, fall);
    // Runs on the same curve as the fall, so downwardRetractionProgress() carries on from the
    // drag. holdOrigin_ is left in place for the same reason.
    downward_.set(downward_.target() + distance, fall);
    fallEnd_ = scheduler_.after(duration, [this] { hooks_.dismiss(); });
    changed();
}

// Ends a drag and springs the values back to rest, or sets them at once under reduced motion. With
// `completed` true the preview is left standing for the accepted connection; otherwise it is
// cleared. The controls are looked up before sideDrag_ is reset, as it names their side.
void PairingCubeGestures::resetDrag(bool completed) {
    if (sideDrag_) {
        const surface::TavrinControls controls = hooks_.controls(sideDrag_->side);
        controls.endFileHold();
        controls.cancel();
        controls.endInvitationDrag(completed);
    }
    if (!completed) {
        hooks_.trackPreview(std::nullopt, 0, std::nullopt);
    }
    // The float pauses, then starts again from its first phase.
    floatStarts_ = now() + kFloatPauseAfterRelease;
    const auto animation = holdAnimation();
    sideDrag_.reset();
    holdOrigin_.reset();
    heldSince_.reset();
    hold_.set(0, animation);
    setTranslation({0, 0}, animation);
    downward_.set(0, animation);
    changed();
}

void PairingCubeGestures::handleDownwardSwipe(const PhotoGestureEvent& event, const QRectF& rect, double width) {
    if (!cubeArrived_ || held() || falling()) {
        return;
    }
    const double tx = event.translation.x();
    const double ty = event.translation.y();
    switch (event.state) {
    case GestureState::Began:
    case GestureState::Changed: {
        // An upward swipe counts as 0, so the cube can't be pushed above its resting place this
        // way.
        const double down = std::max(ty, 0.0);
        translationY_.moveBy(down - translationY_.target());
        downward_.set(down, std::nullopt);
        changed();
        break;
    }
    case GestureState::Cancelled:
    case GestureState::Failed:
        resetDrag(false);
        break;
    case GestureState::Ended:
        // The first test requires a swipe more downward than sideways, which also makes ty
        // positive. Then either a long travel is enough, or a shorter one with enough speed.
        if (std::abs(tx) < ty &&
            (ty >= kSwipeThrow || (ty >= kFlickThrow && event.velocity.y() >= kFlickSpeed))) {
            // Brings the target up to the release point first, because throwDown() works out the
            // remaining distance from it.
            translationY_.moveBy(ty - translationY_.target());
            downward_.set(ty, std::nullopt);
            throwDown(rect, width, event.velocity.y());
        } else {
            resetDrag(false);
        }
        break;
    case GestureState::Possible:
        break;
    }
}

double PairingCubeGestures::downwardRetractionProgress(const QRectF& rect, double time) const {
    const double startY = holdOrigin_ ? holdOrigin_->y() : rect.center().y();
    // Reaches 1 at 70% of the way from the start to the bottom and isn't capped there. With the
    // start at 400 and the bottom at 800, a pull of 140 gives 0.5.
    return downward_.value(time) / std::max((rect.bottom() - startY) * 0.7, 1.0);
}

double PairingCubeGestures::oppositeCueProgress(const SideDrag& drag, const QRectF& rect, double time) const {
    const double centerX = rect.center().x() + heldHover_.offset.x() + translationX_.value(time);
    const double sign = drag.side == PairingCubeSide::Phone ? 1 : -1;
    const double boundary = hooks_.controls(drag.side).sideDropBoundaryX;
    // Progress is complete halfway between the rect's centre and the drop boundary. With the
    // centre at 200, the boundary at 360 and startX at 240, the target is 280, and a cube at 260
    // gives 0.5. The sign mirrors this for the desktop side.
    const double target = rect.center().x() + (boundary - rect.center().x()) * 0.5;
    const double span = sign * (target - drag.startX);
    const double moved = sign * (centerX - drag.startX);
    // A drag that starts at or past the target has no positive span; the floor of 1 avoids
    // dividing by zero and completes the progress within one point.
    return std::clamp(moved / std::max(span, 1.0), 0.0, 1.0);
}

bool PairingCubeGestures::isAnimating(double time) const {
    // The pending arrival step counts as well, so frames keep coming through the waits in which no
    // value is moving yet.
    if (falling() || held() || arrivalStep_.isScheduled()) {
        return true;
    }
    for (const animation::AnimatedValue* value :
         {&translationX_, &translationY_, &hold_, &arrival_, &fallOffset_, &downward_}) {
        if (value->isAnimating(time)) {
            return true;
        }
    }
    // The idle float runs once it has started.
    return cubeArrived_ && !reduceMotion() && std::isfinite(floatStarts_);
}

} // namespace tavrin::cube
