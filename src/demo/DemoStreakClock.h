#pragma once

#include "demo/PixelTransferArtwork.h"
#include "surface/ParticleField.h"

#include <optional>

namespace tavrin::demo {

// Paces the openings' streaks by the transfer's speed: its own elapsed time runs at a tempo that eases
// (0.12 s time constant) toward what the progress rate asks for, 0.48 standing still up to 2.55.
struct DemoStreakClock {
    std::optional<StreakProgress> previous;
    float lastTime = 0;
    float elapsed = 0;
    float tempo = 1;

    // `motion` is the left opening's motion lane: x its age, z 0 under reduced motion (no playback).
    std::optional<surface::ParticleField::StreakPlayback> sample(const surface::Float4& motion,
                                                                 const std::optional<StreakProgress>& progress);

    // The tempo for a progress rate in fractions per second.
    static float tempoFor(float rate);
};

} // namespace tavrin::demo
