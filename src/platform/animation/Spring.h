#pragma once

namespace tavrin::animation {

// Position and velocity of an animated value at one moment.
struct MotionSample {
    double position = 0;
    double velocity = 0; // per second
};

// A damped spring of unit mass, given as designers give it: the response is the period in seconds of the
// undamped oscillation, the damping fraction is 1 for critical damping, below 1 for a bounce and above 1
// for a slow, overdamped approach. Both must be positive.
class Spring {
public:
    Spring(double response, double dampingFraction);

    double response() const { return response_; }
    double dampingFraction() const { return dampingFraction_; }
    double naturalFrequency() const { return omega_; } // radians per second

    // The displacement from the target `elapsed` seconds after it was `displacement` away, moving at
    // `velocity`. Exact (closed form), so the same arguments always give the same sample.
    MotionSample displacementAt(double displacement, double velocity, double elapsed) const;

    // Seconds after which the displacement stays within `tolerance` of zero for good (by the envelope of
    // the motion, not a single crossing of the target).
    double settlingTime(double displacement, double velocity, double tolerance) const;

private:
    double response_;
    double dampingFraction_;
    double omega_;
};

} // namespace tavrin::animation
