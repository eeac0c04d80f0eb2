#pragma once

#include "models/StatusControl.h"
#include "platform/animation/FrameClock.h"
#include "platform/runtime/Scheduler.h"

#include <functional>

namespace tavrin::app {

// The connection badge's glyph in motion, on the window's frame clock. Its motion follows whether the
// two statuses search, at the scheduler's media time. The orbit moves while they search, reduce motion
// is off and the glyph is on screen, at most once per 1/60 s, and stops the moment any of these ends:
// each frame's phase is a function of its time alone.
class GlyphOrbit {
public:
    struct Inputs {
        link::Status mac = link::Status::Unpaired;
        link::Status phone = link::Status::Unpaired;
        bool reduceMotion = false;
        bool shown = false; // the glyph can be seen
        bool operator==(const Inputs&) const = default;
    };

    // `onFrame` runs on each frame of the orbit and on each change of what the glyph shows.
    GlyphOrbit(Scheduler& scheduler, animation::FrameClock& frames, std::function<void()> onFrame);
    GlyphOrbit(const GlyphOrbit&) = delete;
    GlyphOrbit& operator=(const GlyphOrbit&) = delete;

    void follow(const Inputs& inputs);
    // The phase the glyph shows its orbit at while the statuses search (ConnectionGlyph::frameAt).
    double phase() const { return phase_; }
    bool moves() const { return inputs_.shown && !inputs_.reduceMotion && badgeSearching(inputs_.mac, inputs_.phone); }

private:
    double now() const { return scheduler_.clock().mediaTime(); }
    void show(double time);

    Scheduler& scheduler_;
    std::function<void()> onFrame_;
    Inputs inputs_;
    ConnectionGlyph glyph_;
    double phase_ = 0;
    animation::FrameClock::Subscription frames_;
};

} // namespace tavrin::app
