/*
 * Computes an eased change of speed and the distance covered straight from the time, and starts a
 * new ramp from any point of an earlier one.
 */
#include "ShareParticleMotion.h"

#include <algorithm>
#include <cmath>

namespace tavrin::share {

ShareParticleMotion::Sample ShareParticleMotion::sample(double time) const {
    double elapsed = time - anchor;
    // Written as a negation so that NaN, which fails the comparison, also becomes 0.
    if (!(elapsed >= 0)) {
        elapsed = 0;
    }
    const double ramp = std::min(elapsed, kRampDuration);
    const double after = elapsed - ramp;
    const double h = ramp / kRampDuration;
    const double change = targetSpeed - initialSpeed;
    Sample result;
    // Halfway, at h = 0.5, the factor is 0.25 * 2 = 0.5, so a ramp from 0.042 to 0.42 has reached
    // 0.231.
    result.speed = initialSpeed + change * h * h * (3 - 2 * h);
    // The integral of the speed, so the distance runs on smoothly through the ramp.
    result.distance = distance + initialSpeed * ramp + change * kRampDuration * h * h * h * (1 - h / 2) +
                      targetSpeed * after;
    return result;
}

ShareParticleMotion ShareParticleMotion::retargeted(bool active, double start) const {
    const double target = active ? kActiveSpeed : kRestSpeed;
    if (targetSpeed == target) {
        return *this;
    }
    const double from = std::max(start, anchor);
    const Sample now = sample(from);
    return {from, now.distance, now.speed, target};
}

} // namespace tavrin::share
