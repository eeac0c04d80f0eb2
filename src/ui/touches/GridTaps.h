#pragma once

#include "platform/gestures/GestureSet.h"
#include "platform/gestures/Recognizers.h"

#include <QPointF>
#include <Qt>
#include <functional>

namespace tavrin::touches {

// The taps of a grid whose tiles the shared hold lifts: a tap once the hold has failed, and a tap of
// another finger while a lifted stack is held, which runs together with the hold so that every such tap
// reaches the grid (it adds its tile to the stack). Neither taps with a touch that only caught the
// moving grid. The grid decides what a tap does from the window point it reports.
//
// One mouse cannot hold a stack and click another tile at once, so on the desktop a click with Ctrl
// held stands in for that other finger: it picks its tile (or puts it back) and never lifts it; the grid
// keeps its picks (StackPicks) and adds them to the next stack it lifts, as that finger's taps would.
struct GridTaps {
    static constexpr Qt::KeyboardModifier kPickModifier = Qt::ControlModifier;

    struct Actions {
        // A lifted stack is held: only then does another finger's tap take its touch and count.
        std::function<bool()> stackHeld;
        // The touch only stopped a glide or an animated scroll, as a press on a moving list does.
        std::function<bool()> caughtMotion;
        // A tap at a point in the set's coordinates.
        std::function<void(QPointF)> tapped;
        // A click with the pick modifier at a point in the set's coordinates.
        std::function<void(QPointF)> picked;
    };

    // Adds both taps to `set` beside `hold`, which from then on does not begin for a picking click.
    static GridTaps install(gestures::GestureSet& set, gestures::LongPressRecognizer& hold, Actions actions);

    gestures::TapRecognizer& afterHold;
    gestures::TapRecognizer& whileHeld;
};

} // namespace tavrin::touches
