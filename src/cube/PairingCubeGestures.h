#pragma once

#include "link/presence/TavrinFilePreview.h"
#include "platform/animation/AnimatedValue.h"
#include "platform/runtime/Scheduler.h"
#include "preview/PairingCubeFlights.h"
#include "surface/SurfaceModel.h"
#include "ui/touches/PhotoTouches.h"

#include <QPointF>
#include <QRectF>
#include <functional>
#include <optional>

namespace tavrin::cube {

using preview::PairingCubeSide;
using touches::PhotoGestureEvent;
using Pose = link::TavrinFilePreview::Pose;

// The idle float of the cube: an offset from its resting centre and a tilt in degrees.
struct Hover {
    QPointF offset;
    double angle = 0;
    bool operator==(const Hover&) const = default;
};

// The held cube's slow wobble: points and radians; zero when not held or under reduced motion.
struct HeldMotion {
    double offsetX = 0;
    double offsetY = 0;
    double angle = 0;
};

// The side a held cube is dragged toward, and the cube's centre x (window coordinates) when it took it.
struct SideDrag {
    PairingCubeSide side = PairingCubeSide::Mac;
    double startX = 0;
};

// A cube handed to the desktop flies off the left edge from where it was let go.
struct Departure {
    QPointF position; // relative to the view's top left
    double startedAt = 0;
};

// What the cube screen is given by the root.
struct PairingCubeHooks {
    // The surface's controls of the desktop zone (left) and the other phone's zone (right), as they are now.
    std::function<surface::TavrinControls(PairingCubeSide)> controls;
    // The side's link holds no pairing.
    std::function<bool(PairingCubeSide)> sideAvailable;
    // Hands the released cube to a side; whether that side took it.
    std::function<bool(PairingCubeSide, const Pose&, double pull)> connect;
    // The cube was grabbed: the root looks for peers to hand it to.
    std::function<void()> warmDiscovery;
    // The held cube's side, pull and pose for the live preview on that peer; (none, 0, none) ends it.
    std::function<void(std::optional<PairingCubeSide>, double pull, std::optional<Pose>)> trackPreview;
    // Closes pairing setup.
    std::function<void()> dismiss;
    std::function<bool()> reduceMotion;
    // The cube artwork could be loaded: without it the cube cannot be held.
    std::function<bool()> hasArtwork;
};

// The pairing cube over the tabs while pairing setup is open: its arrival, idle float, the hold and drag
// toward the desktop's edge (left) or the other phone's (right) with the live pull, the release that
// hands it to a side, the throw down and the downward swipe that put it away. Holds every piece of state
// the cube screen draws from; positions are window coordinates, times media time. Every animated value
// is a pure function of media time. Main thread only.
class PairingCubeGestures {
public:
    static constexpr double kHeldScale = 1.12;
    // Travel thresholds, in points.
    static constexpr double kSideTravel = 12;
    static constexpr double kKeepSide = 8;
    static constexpr double kCommitTravel = 24;
    static constexpr double kThrowTravel = 110;
    static constexpr double kSwipeThrow = 65;
    static constexpr double kFlickThrow = 30;
    static constexpr double kFlickSpeed = 700;
    static constexpr double kCommitPull = 0.75;
    static constexpr double kFallAcceleration = 3200;

    PairingCubeGestures(Scheduler& scheduler, PairingCubeHooks hooks, double aspect);
    PairingCubeGestures(const PairingCubeGestures&) = delete;
    PairingCubeGestures& operator=(const PairingCubeGestures&) = delete;

    // The screen is shown: the cube drops in (at once under reduced motion).
    void appear();
    // The screen goes: a hold ends without a drop.
    void disappear();
    // The scene went to the background: a falling cube closes setup, a held or pulled one lets go.
    void enterBackground();

    // The touches over the cube. `rect` is the screen's window frame; widths are the cube's held and
    // resting widths.
    bool canHold() const;
    void handleHold(const PhotoGestureEvent& event, const QRectF& rect, double heldWidth);
    void handleDownwardSwipe(const PhotoGestureEvent& event, const QRectF& rect, double width);

    // What the screen draws from.
    Hover hovering(double time) const;
    // The hover drawn: the frozen one while held, the live float otherwise, blended while the hold's
    // spring runs.
    Hover shownHover(double time) const;
    HeldMotion heldMotion(double time) const;
    // 0 at rest, 1 held: the tilt, scale and shadow of the hold blend by it.
    double holdBlend(double time) const { return hold_.value(time); }
    // 0 before the cube dropped in, 1 once it did.
    double arrival(double time) const { return arrival_.value(time); }
    QPointF translation(double time) const { return {translationX_.value(time), translationY_.value(time)}; }
    double fallOffset(double time) const { return fallOffset_.value(time); }
    double downwardTravel(double time) const { return downward_.value(time); }

    bool cubeArrived() const { return cubeArrived_; }
    bool arrowReady() const { return arrowReady_; }
    bool held() const { return holdOrigin_.has_value(); }
    bool falling() const { return fallDuration_.has_value(); }
    const std::optional<QPointF>& holdOrigin() const { return holdOrigin_; }
    const std::optional<SideDrag>& sideDrag() const { return sideDrag_; }
    const std::optional<Departure>& departure() const { return departure_; }
    const Hover& heldHover() const { return heldHover_; }
    // The translation and downward travel as last set (the animations' targets).
    QPointF translationTarget() const { return {translationX_.target(), translationY_.target()}; }
    double downwardTravelTarget() const { return downward_.target(); }
    std::optional<double> fallDuration() const { return fallDuration_; }

    // The pose sent with the preview and the drop for a finger at `location` toward `side`.
    Pose heldPose(QPointF location, const QRectF& rect, PairingCubeSide side, double heldWidth, double time) const;
    // How far the cube is pulled down toward putting it away (not clamped).
    double downwardRetractionProgress(const QRectF& rect, double time) const;
    // How far the held cube has moved toward its side's drop boundary, 0...1.
    double oppositeCueProgress(const SideDrag& drag, const QRectF& rect, double time) const;

    // Whether anything still moves at `time`.
    bool isAnimating(double time) const;

    // Called after every change of state.
    std::function<void()> onChanged;

private:
    double now() const;
    bool reduceMotion() const;
    std::optional<animation::Animation> holdAnimation() const;
    void grab(const PhotoGestureEvent& event, const QRectF& rect);
    void drag(const PhotoGestureEvent& event, const QRectF& rect, double heldWidth);
    std::optional<PairingCubeSide> sideFor(double dx, double dy) const;
    void dragTowardSide(PairingCubeSide side, const PhotoGestureEvent& event, const QRectF& rect, double dx,
                        double heldWidth);
    void throwDown(const QRectF& rect, double width, double velocity);
    void resetDrag(bool completed);
    void setTranslation(QPointF translation, const std::optional<animation::Animation>& animation);
    void changed();

    Scheduler& scheduler_;
    PairingCubeHooks hooks_;
    double aspect_;

    animation::AnimatedValue translationX_;
    animation::AnimatedValue translationY_;
    animation::AnimatedValue hold_;
    animation::AnimatedValue arrival_;
    animation::AnimatedValue fallOffset_;
    animation::AnimatedValue downward_;
    std::optional<QPointF> holdOrigin_;
    std::optional<double> heldSince_;
    Hover heldHover_;
    double floatStarts_;
    bool cubeArrived_ = false;
    bool arrowReady_ = false;
    std::optional<SideDrag> sideDrag_;
    std::optional<Departure> departure_;
    std::optional<double> fallDuration_;
    ScheduledWork arrivalStep_;
    ScheduledWork fallEnd_;
};

} // namespace tavrin::cube
