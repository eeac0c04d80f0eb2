/*
 * Turns the transfer's progress, frame by frame, into a streak time that runs faster or slower
 * with it, carrying the last sample and tempo from one call to the next.
 */
#include "demo/DemoStreakClock.h"

#include "surface/Easing.h"

#include <algorithm>
#include <cmath>

namespace tavrin::demo {

float DemoStreakClock::tempoFor(float rate) {
    return 0.48F + 0.52F * surface::smoothstep(rate / 0.1F) + 1.55F * surface::smoothstep((rate - 0.2F) / 1.3F);
}

std::optional<surface::ParticleField::StreakPlayback> DemoStreakClock::sample(const surface::Float4& motion,
                                                                              const std::optional<StreakProgress>& progress) {
    if (motion.z <= 0 || !progress) {
        tempo = 1;
        previous.reset();
        return std::nullopt;
    }
    const float e = motion.x;
    // A new release starts from the effect's own age at normal tempo.
    if (!previous || previous->releasedAt != progress->releasedAt) {
        elapsed = e;
        tempo = 1;
    } else {
        const float dt = e - lastTime;
        if (dt > 0) {
            const float rate = std::max(static_cast<float>(progress->fraction - previous->fraction) / dt, 0.0F);
            const float goal = progress->fraction < 1 ? tempoFor(rate) : 1.0F;
            // The decay depends on dt, so easing toward a steady goal comes out the same at 60 or
            // 120 frames a second.
            const float next = goal + std::exp(dt / -0.12F) * (tempo - goal);
            elapsed += dt * (tempo + next) / 2;
            tempo = next;
        }
    }
    previous = progress;
    lastTime = e;
    return surface::ParticleField::StreakPlayback{elapsed, progress->releaseIntensity};
}

} // namespace tavrin::demo
