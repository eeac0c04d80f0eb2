#pragma once

#include "CancellationPull.h"
#include "platform/gestures/GestureSet.h"

#include <functional>

namespace tavrin::preview {

// The touches of a transfer card that can be pulled away: a one-finger drag that counts once it has
// moved 10 points moves the card's pull, and one that ends far enough to the right calls `cancel`. A
// drag taken away from the card (a lost grab) only lets the card ease back. `moved` is told of every
// change of the pull, so the card is redrawn; `now` is the media clock the easing runs on.
class CancellationSwipe {
public:
    CancellationSwipe(CancellationPull& pull, std::function<double()> now, std::function<void()> cancel,
                      std::function<void()> moved);
    CancellationSwipe(const CancellationSwipe&) = delete;
    CancellationSwipe& operator=(const CancellationSwipe&) = delete;

    gestures::GestureSet& gestureSet() { return set_; }

private:
    gestures::GestureSet set_;
};

} // namespace tavrin::preview
