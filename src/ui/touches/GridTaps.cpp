#include "GridTaps.h"

#include <memory>

namespace tavrin::touches {

using gestures::GestureRecognizer;

GridTaps GridTaps::install(gestures::GestureSet& set, gestures::LongPressRecognizer& hold, Actions actions) {
    const auto shared = std::make_shared<const Actions>(std::move(actions));
    auto& afterHold = set.add<gestures::TapRecognizer>();
    set.requireToFail(afterHold, hold);
    afterHold.shouldBegin = [shared](const GestureRecognizer&) { return !shared->caughtMotion(); };

    auto& whileHeld = set.add<gestures::TapRecognizer>();
    set.allowSimultaneous(whileHeld, hold);
    whileHeld.shouldReceive = [shared](QPointF) { return shared->stackHeld(); };
    // The stack may have gone (the hold ended) while this finger was down.
    whileHeld.shouldBegin = [shared](const GestureRecognizer&) {
        return shared->stackHeld() && !shared->caughtMotion();
    };

    for (gestures::TapRecognizer* tap : {&afterHold, &whileHeld}) {
        tap->onAction = [shared](const GestureRecognizer& tapped) { shared->tapped(tapped.location()); };
    }
    return {afterHold, whileHeld};
}

} // namespace tavrin::touches
