/*
 * Turns pan samples into content offsets measured from a start offset, which is held only between
 * a pan's beginning and its end.
 */
#include "StackScroll.h"

namespace tavrin::touches {

std::optional<double> StackScroll::follow(gestures::GestureState state, double translationY, double currentOffset,
                                          const std::function<double(double)>& clamp) {
    using gestures::GestureState;
    switch (state) {
    case GestureState::Began:
        start_ = currentOffset;
        return std::nullopt;
    case GestureState::Changed:
    case GestureState::Ended: {
        // A pan that never began here, or was reset midway, moves nothing.
        if (!start_) {
            return std::nullopt;
        }
        // Travel is subtracted: from a start of 300, a pan of 50 points down asks the grid to
        // clamp 250.
        const double offset = clamp(*start_ - translationY);
        if (state == GestureState::Ended) {
            start_.reset();
        }
        return offset;
    }
    case GestureState::Cancelled:
    case GestureState::Failed:
    case GestureState::Possible:
        break;
    }
    start_.reset();
    return std::nullopt;
}

} // namespace tavrin::touches
