#pragma once

#include "models/HeaderChrome.h"
#include "platform/animation/AnimatedValue.h"
#include "platform/animation/FrameClock.h"
#include "platform/runtime/Scheduler.h"

#include <functional>

namespace tavrin::app {

// The header's and the tab bar's chrome as they move, on the window's frame clock. Given each new look,
// the bar sinks and fades, or rises and shows, over 0.22 s when a drag starts or stops using the bottom
// target (also when reduced motion moves a sunk bar back up); otherwise the bar and the header follow
// the photo viewer's chrome over its fade (at once for a fade of 0). Every move is ease-in-out and starts
// from where the chrome is. `onFrame` runs on each frame while anything moves.
class ChromeMotion {
public:
    static constexpr double kBurnMoveSeconds = 0.22;

    ChromeMotion(Scheduler& scheduler, animation::FrameClock& frames, const TabBarLook& bar, double headerOpacity,
                 std::function<void()> onFrame);
    ChromeMotion(const ChromeMotion&) = delete;
    ChromeMotion& operator=(const ChromeMotion&) = delete;

    void follow(const TabBarLook& bar, double headerOpacity, double fadeDuration);

    // At the scheduler's media time.
    double tabBarOpacity() const { return barOpacity_.value(now()); }
    double tabBarOffset() const { return barOffset_.value(now()); }
    double headerOpacity() const { return headerOpacity_.value(now()); }

private:
    double now() const { return scheduler_.clock().mediaTime(); }
    void move(animation::AnimatedValue& value, double target, double duration);

    Scheduler& scheduler_;
    animation::AnimatedValue barOpacity_;
    animation::AnimatedValue barOffset_;
    animation::AnimatedValue headerOpacity_;
    bool hiddenForBurn_;
    std::function<void()> onFrame_;
    animation::FrameClock::Subscription frames_;
};

} // namespace tavrin::app
