#pragma once

#include "platform/gestures/GestureSet.h"
#include "platform/gestures/Recognizers.h"
#include "platform/runtime/Lifetime.h"

#include <QPointF>
#include <functional>

namespace tavrin::touches {

// One sample of a press-and-hold or of the dismiss pan, in window coordinates.
struct PhotoGestureEvent {
    gestures::GestureState state = gestures::GestureState::Possible;
    QPointF location;
    // The pan's translation from where it began; zero in every hold sample.
    QPointF translation;
    // Points per second.
    QPointF velocity;
};

// The touch handling every surface that lifts things with a long press shares (the photo grid, the
// viewer's pages, the file grid, the clipboard cards, the pairing cube): what the surface wants to hear.
struct PhotoTouches {
    // Present when the recognizers are installed: a tap recognizer that waits for the hold to fail.
    std::function<void()> tap;
    // Present when the recognizers are installed: a one-finger pan that begins only when moving more
    // vertically than horizontally.
    std::function<void(const PhotoGestureEvent&)> dismiss;
    // Asked when a touch arrives and again when the tap is recognized. Absent: always true.
    std::function<bool()> canTap;
    // Asked when a touch arrives, with its position in the surface's own coordinates. Absent: true.
    std::function<bool(QPointF)> canHold;
    // Every began, changed, ended and cancelled sample of the hold.
    std::function<void(const PhotoGestureEvent&)> hold;

    class Coordinator;
};

// Installs the shared recognizers on a surface's gesture set and routes their actions to the latest
// PhotoTouches. It must stay alive for as long as the set it installed on takes touches; once it is
// gone its recognizers report nothing.
class PhotoTouches::Coordinator {
public:
    // How long a touch has to stay down, and how far it may wander meanwhile, for the hold to begin.
    static constexpr double holdDuration = 0.145;
    static constexpr double holdMovement = 11;
    // How far the dismiss pan's touch moves before it begins.
    static constexpr double panDistance = 10;

    // Maps a window position into the surface's own coordinates (for canHold).
    using ToSurface = std::function<QPointF(QPointF window)>;

    explicit Coordinator(PhotoTouches actions) : actions_(std::move(actions)) {}
    Coordinator(const Coordinator&) = delete;
    Coordinator& operator=(const Coordinator&) = delete;

    // Adds the hold, then the tap and the dismiss pan when the current actions have them. Later
    // setActions() calls never add or remove recognizers. Returns the hold.
    gestures::LongPressRecognizer& install(gestures::GestureSet& set, ToSurface toSurface = {});

    // Replaces every callback.
    void setActions(PhotoTouches actions) { actions_ = std::move(actions); }
    const PhotoTouches& actions() const { return actions_; }

private:
    bool canTap() const { return !actions_.canTap || actions_.canTap(); }

    PhotoTouches actions_;
    Lifetime lifetime_;
};

// Turns off Qt's merging of mouse moves and touch updates that come faster than they are handled, so
// a hold's velocity sees every sample. Call before the application object is made.
void deliverEveryTouchSample();

} // namespace tavrin::touches
