/*
 * Turns each new look into moves of three animated values and keeps frames coming while they run.
 * A look is compared with the values' targets, not with where they stand mid-move, so giving the
 * same look twice restarts nothing.
 */
#include "ChromeMotion.h"

namespace tavrin::app {

// The subscription is the last member, so it ends before the values and the callback that its
// frames use.
ChromeMotion::ChromeMotion(Scheduler& scheduler, animation::FrameClock& frames, const TabBarLook& bar,
                           double headerOpacity, std::function<void()> onFrame)
    : scheduler_(scheduler), barOpacity_(scheduler, bar.opacity), barOffset_(scheduler, bar.offset),
      headerOpacity_(scheduler, headerOpacity), hiddenForBurn_(bar.hiddenForBurn), onFrame_(std::move(onFrame)),
      frames_(frames.subscribe(animation::FrameClock::kSixtyHertz, [this](double time) {
          onFrame_();
          return barOpacity_.isAnimating(time) || barOffset_.isAnimating(time) || headerOpacity_.isAnimating(time);
      })) {}

void ChromeMotion::follow(const TabBarLook& bar, double headerOpacity, double fadeDuration) {
    // Hiding or showing the bar for a drag moves it; so does a change of where a hidden bar sinks to.
    const bool offsetMoves = bar.hiddenForBurn != hiddenForBurn_ || bar.offset != barOffset_.target();
    hiddenForBurn_ = bar.hiddenForBurn;
    if (offsetMoves) {
        // The drag's move takes precedence: with a fade of 0 the bar still takes 0.22 s, while the
        // header jumps.
        move(barOpacity_, bar.opacity, kBurnMoveSeconds);
        move(barOffset_, bar.offset, kBurnMoveSeconds);
    } else if (bar.opacity != barOpacity_.target()) {
        move(barOpacity_, bar.opacity, fadeDuration);
    }
    if (headerOpacity != headerOpacity_.target()) {
        move(headerOpacity_, headerOpacity, fadeDuration);
    }
}

void ChromeMotion::move(animation::AnimatedValue& value, double target, double duration) {
    if (duration > 0) {
        value.set(target, animation::Animation::easeInOut(duration));
        frames_.wake();
    } else {
        // A jump wakes no frames, so onFrame_ does not run on its account.
        value.set(target, std::nullopt);
    }
}

} // namespace tavrin::app
