/*
 * Turns the two link statuses into an orbit phase, computed on each frame while the glyph moves
 * and once on each change of inputs.
 */
#include "GlyphOrbit.h"

namespace tavrin::app {

GlyphOrbit::GlyphOrbit(Scheduler& scheduler, animation::FrameClock& frames, std::function<void()> onFrame)
    : scheduler_(scheduler), onFrame_(std::move(onFrame)),
      frames_(frames.subscribe(animation::FrameClock::kSixtyHertz, [this](double time) {
          show(time);
          return moves();
      })) {
    glyph_.follow(inputs_.mac, inputs_.phone, now(), inputs_.reduceMotion);
}

void GlyphOrbit::follow(const Inputs& inputs) {
    if (inputs == inputs_) {
        return;
    }
    inputs_ = inputs;
    const double time = now();
    glyph_.follow(inputs_.mac, inputs_.phone, time, inputs_.reduceMotion);
    // Shown even when the orbit stops, since the sleeping subscription would bring no further
    // frame to draw the change.
    show(time);
    if (moves()) {
        frames_.wake();
    } else {
        frames_.sleep();
    }
}

void GlyphOrbit::show(double time) {
    phase_ = glyph_.orbitPhase(time, inputs_.reduceMotion);
    onFrame_();
}

} // namespace tavrin::app
