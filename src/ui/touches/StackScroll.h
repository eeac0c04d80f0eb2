#pragma once

#include "platform/gestures/GestureRecognizer.h"

#include <functional>
#include <optional>

namespace tavrin::touches {

// A grid scrolled by a pan while a lifted stack is held (the grid's own pan is off then): the content
// follows the pan's vertical travel from where it was when the pan began, clamped as the grid says.
// Main thread.
class StackScroll {
public:
    // A sample of the pan, `translationY` points since it began: the offset to show, none when the
    // content stays where it is. An ended pan shows its last offset; a cancelled or failed one ends.
    std::optional<double> follow(gestures::GestureState state, double translationY, double currentOffset,
                                 const std::function<double(double)>& clamp);
    void reset() { start_.reset(); }
    // A pan is moving the content.
    bool active() const { return start_.has_value(); }

private:
    std::optional<double> start_;
};

} // namespace tavrin::touches
