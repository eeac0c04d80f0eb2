#pragma once

#include "platform/gestures/GestureSet.h"
#include "platform/gestures/Recognizers.h"

#include <QPointF>
#include <functional>

namespace tavrin::touches {

// The taps of a grid whose tiles the shared hold lifts: a tap once the hold has failed, and a tap of
// another finger while a lifted stack is held, which runs together with the hold so that every such tap
// reaches the grid (it adds its tile to the stack). Neither taps with a touch that only caught the
// moving grid. The grid decides what a tap does from the window point it reports.
struct GridTaps {
    struct Actions {
        // A lifted stack is held: only then does another finger's tap take its touch and count.
        std::function<bool()> stackHeld;
        // The touch only stopped a glide or an animated scroll, as a press on a moving list does.
        std::function<bool()> caughtMotion;
        // A tap at a point in the set's coordinates.
        std::function<void(QPointF)> tapped;
    };

    // Adds both taps to `set` beside `hold`.
    static GridTaps install(gestures::GestureSet& set, gestures::LongPressRecognizer& hold, Actions actions);

    gestures::TapRecognizer& afterHold;
    gestures::TapRecognizer& whileHeld;
};

} // namespace tavrin::touches
