/*
 * Adds two tap recognizers to a grid's gesture set and routes both to one shared set of callbacks.
 * The first waits for the hold to fail and chooses its callback by the pick modifier; the second
 * takes touches only while a stack is held and runs alongside the hold.
 */
#include "GridTaps.h"

#include <memory>

namespace tavrin::touches {

using gestures::GestureRecognizer;

namespace {

bool picks(const GestureRecognizer& recognizer) {
    return recognizer.startModifiers().testFlag(GridTaps::kPickModifier);
}

} // namespace

GridTaps GridTaps::install(gestures::GestureSet& set, gestures::LongPressRecognizer& hold, Actions actions) {
    const auto shared = std::make_shared<const Actions>(std::move(actions));
    // The hold's earlier condition moves into the new one and still applies. Assigning shouldBegin
    // again after install() would drop the pick check.
    hold.shouldBegin = [held = std::move(hold.shouldBegin)](const GestureRecognizer& recognizer) {
        return !picks(recognizer) && (!held || held(recognizer));
    };

    auto& afterHold = set.add<gestures::TapRecognizer>();
    set.requireToFail(afterHold, hold);
    afterHold.shouldBegin = [shared](const GestureRecognizer&) { return !shared->caughtMotion(); };
    afterHold.onAction = [shared](const GestureRecognizer& tap) {
        // A pick reaches this tap because the hold refuses to begin for it.
        const auto& action = picks(tap) ? shared->picked : shared->tapped;
        if (action) {
            action(tap.location());
        }
    };

    auto& whileHeld = set.add<gestures::TapRecognizer>();
    set.allowSimultaneous(whileHeld, hold);
    whileHeld.shouldReceive = [shared](QPointF) { return shared->stackHeld(); };
    // The stack may have gone (the hold ended) while this finger was down.
    whileHeld.shouldBegin = [shared](const GestureRecognizer&) {
        return shared->stackHeld() && !shared->caughtMotion();
    };
    whileHeld.onAction = [shared](const GestureRecognizer& tap) { shared->tapped(tap.location()); };
    return {afterHold, whileHeld};
}

} // namespace tavrin::touches
