#pragma once

namespace tavrin::share {

// The speed of the share sheet's particles as a closed-form function of time: a smoothstep ramp over
// half a second from the speed at `anchor` to the target, and the exact distance travelled, so a frame
// needs no state of its own. Distances are in view widths, speeds in view widths per second, times in
// media-clock seconds.
struct ShareParticleMotion {
    static constexpr double kRestSpeed = 0.042;
    static constexpr double kActiveSpeed = 0.42;
    static constexpr double kRampDuration = 0.5;

    struct Sample {
        double distance = 0;
        double speed = 0;
        bool operator==(const Sample&) const = default;
    };

    double anchor = 0;
    double distance = 0;
    double initialSpeed = kRestSpeed;
    double targetSpeed = kRestSpeed;

    // At rest from `now`, having gone nowhere.
    static ShareParticleMotion atRest(double now) { return {now, 0, kRestSpeed, kRestSpeed}; }

    // Before the anchor (or at a time that is not a number) the motion stands at the anchor.
    Sample sample(double time) const;

    // The motion after the sheet became active (sending or done) or went back to rest, ramping from
    // `start` (or from the anchor, when that is later) with the position and speed it had then. The
    // same target keeps the running ramp.
    ShareParticleMotion retargeted(bool active, double start) const;

    bool operator==(const ShareParticleMotion&) const = default;
};

} // namespace tavrin::share
