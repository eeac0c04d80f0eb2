#pragma once

#include "ClipboardBoard.h"
#include "platform/gestures/GestureSet.h"
#include "platform/gestures/Recognizers.h"

#include <functional>

namespace tavrin::clipboardtab {

// The touches of one clipboard card: a hold of 0.09 s on every card moves it; the desktop's card also
// starts at once on a rightward swipe and the empty card on a leftward one (mostly horizontal); a tap on
// the empty card counts only once the hold and the swipe have failed. Drags report the state, the
// translation (from where the hold began, or the swipe's) and the location, in window coordinates.
class CardTouchGestures {
public:
    static constexpr double kHoldDuration = 0.09;
    static constexpr double kAllowableMovement = 10;
    static constexpr double kSwipeDistance = 10;

    using Drag = std::function<void(gestures::GestureState state, QPointF translation, QPointF location)>;

    CardTouchGestures(CardSource source, std::function<void()> tap, Drag drag);
    CardTouchGestures(const CardTouchGestures&) = delete;
    CardTouchGestures& operator=(const CardTouchGestures&) = delete;

    gestures::GestureSet& gestureSet() { return set_; }

private:
    gestures::GestureSet set_;
    QPointF holdStart_;
};

} // namespace tavrin::clipboardtab
