#pragma once

#include "surface/EffectFrame.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tavrin::surface {

// Turns one effect frame into the particles drawn over the light. It keeps no state and draws no random
// numbers: every choice is a hash of the particle's slot and its current cycle, so a frame always gives
// the same particles, bit for bit. All of it is single-precision arithmetic; never build it with
// -ffast-math.
struct ParticleField {
    static constexpr int streakCount = 23;
    static constexpr int reflectionCount = 8;
    static constexpr int edgeStreakCount = 4;
    static constexpr int transferStreakCount = 72;
    static constexpr int extraPhoneStreakCount = 12;
    static constexpr int clipboardSparkCount = 76;
    static constexpr int fileSparkCount = 112;

    // A clock of its own for the streaks that follow a playback, and the cap of their intensity.
    struct StreakPlayback {
        float elapsed = 0;
        float releaseIntensity = 1;
    };

    // The streak families in slot order, then the clipboard sparks.
    static std::vector<ParticleGlyph> glyphs(const EffectFrame& frame,
                                             std::optional<StreakPlayback> streakPlayback = std::nullopt);
    // The sparks of a burned file, in spark order.
    static std::vector<ParticleGlyph> fileSparks(const EffectFrame& frame, float pixelSize);
    static std::optional<ParticleGlyph> clipboardSpark(int index, const EffectFrame& frame);
};

// The unit hash of the particle field: lowbias32 of the low 32 bits of n, its low 24 bits over 2^24.
float particleHash(std::int64_t n);

} // namespace tavrin::surface
