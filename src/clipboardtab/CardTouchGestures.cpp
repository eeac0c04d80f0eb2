/*
 * Wires the recognizers for one card and turns what they report into a single drag callback. Hold
 * and swipe feed the same callback, so its receiver does not learn which of them moved the card.
 */
#include "CardTouchGestures.h"

#include <cmath>

namespace tavrin::clipboardtab {

using gestures::GestureRecognizer;

CardTouchGestures::CardTouchGestures(CardSource source, std::function<void()> tap, Drag drag) {
    auto& hold = set_.add<gestures::LongPressRecognizer>(kHoldDuration, kAllowableMovement);
    // The translation counts from where the hold was recognized, not from the first touch, so it
    // begins at zero. The stored lambda keeps `this`, so the object must stay in place.
    hold.onAction = [this, drag](const GestureRecognizer& recognizer) {
        if (recognizer.state() == gestures::GestureState::Began) {
            holdStart_ = recognizer.location();
        }
        drag(recognizer.state(), recognizer.location() - holdStart_, recognizer.location());
    };
    if (source == CardSource::Phone) {
        return;
    }
    auto& pan = set_.add<gestures::PanRecognizer>(kSwipeDistance);
    const bool rightward = source == CardSource::Mac;
    pan.shouldBegin = [rightward](const GestureRecognizer& recognizer) {
        const QPointF t = recognizer.location() - recognizer.startLocation();
        // For the desktop's card (12, 5) begins a swipe, while (5, 12) is too steep and (-12, 5)
        // goes the wrong way. The empty card mirrors the sign.
        return std::abs(t.y()) < (rightward ? t.x() : -t.x());
    };
    pan.onAction = [drag](const GestureRecognizer& recognizer) {
        drag(recognizer.state(), recognizer.location() - recognizer.startLocation(), recognizer.location());
    };
    if (source == CardSource::Placeholder) {
        auto& tapRecognizer = set_.add<gestures::TapRecognizer>();
        set_.requireToFail(tapRecognizer, hold);
        set_.requireToFail(tapRecognizer, pan);
        tapRecognizer.onAction = [tap](const GestureRecognizer&) { tap(); };
    }
}

} // namespace tavrin::clipboardtab
