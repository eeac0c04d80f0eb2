/*
 * Turns a followed touch's events and the passing of time into long presses, pans and taps. The
 * handlers only ask to begin; the set may grant the request, leave it waiting or fail the
 * recognizer. Once a recognizer is active, moves and the release go to change() and end().
 */
#include "Recognizers.h"

namespace tavrin::gestures {

void LongPressRecognizer::pressed(const PointerEvent& event) {
    pressedAt_ = event.time;
}

void LongPressRecognizer::moved(const PointerEvent&) {
    if (isActive()) {
        change();
    } else if (distanceFromStart() > allowableMovement_) {
        fail();
    }
}

void LongPressRecognizer::released(const PointerEvent&) {
    isActive() ? end() : fail();
}

void LongPressRecognizer::timePassed(double now) {
    if (state() == GestureState::Possible && pressedAt_ && now >= *pressedAt_ + minimumDuration_) {
        // Cleared before the request, because the set may leave it waiting in Possible; deadline()
        // then returns nothing instead of a time already past.
        pressedAt_.reset();
        requestBegin();
    }
}

std::optional<double> LongPressRecognizer::deadline() const {
    if (state() != GestureState::Possible || !pressedAt_) {
        return std::nullopt;
    }
    return *pressedAt_ + minimumDuration_;
}

void PanRecognizer::pressed(const PointerEvent&) {
    if (minimumDistance_ <= 0) {
        requestBegin();
    }
}

void PanRecognizer::moved(const PointerEvent&) {
    if (isActive()) {
        change();
    } else if (distanceFromStart() >= minimumDistance_) {
        requestBegin();
    }
}

void PanRecognizer::released(const PointerEvent&) {
    isActive() ? end() : fail();
}

void TapRecognizer::pressed(const PointerEvent&) {}

void TapRecognizer::moved(const PointerEvent&) {
    if (distanceFromStart() > allowableMovement_) {
        fail();
    }
}

void TapRecognizer::released(const PointerEvent&) {
    requestBegin();
}

} // namespace tavrin::gestures
