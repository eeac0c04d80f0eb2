/*
 * Evaluates a move by whichever kind it holds, a spring or a timed curve.
 */
#include "Animation.h"

#include <algorithm>

namespace tavrin::animation {

MotionSample Animation::sample(double from, double to, double velocity, double elapsed) const {
    if (const auto* spring = std::get_if<Spring>(&kind_)) {
        // The spring works relative to its target: a move from 0 to 10 starts at displacement -10,
        // and the target is added back afterwards.
        const MotionSample displacement = spring->displacementAt(from - to, velocity, elapsed);
        return {to + displacement.position, displacement.velocity};
    }
    const auto& timed = std::get<Timed>(kind_);
    if (timed.duration <= 0 || elapsed >= timed.duration) {
        return {to, 0};
    }
    const double fraction = std::max(elapsed, 0.0) / timed.duration;
    // The slope is per whole duration, so dividing by it gives units per second: linear 0 to 10
    // over 2 seconds yields 5.
    return {from + (to - from) * timed.curve.progress(fraction),
            (to - from) * timed.curve.slope(fraction) / timed.duration};
}

double Animation::duration(double from, double to, double velocity, double tolerance) const {
    if (const auto* spring = std::get_if<Spring>(&kind_)) {
        return spring->settlingTime(from - to, velocity, tolerance);
    }
    return std::max(std::get<Timed>(kind_).duration, 0.0);
}

} // namespace tavrin::animation
