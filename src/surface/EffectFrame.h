#pragma once

#include "surface/TavrinConfirmation.h"

#include <bit>
#include <cstddef>
#include <type_traits>

namespace tavrin::surface {

// Four floats on a 16-byte boundary, as the shaders read a vector.
struct alignas(16) Float4 {
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 0;

    bool operator==(const Float4&) const = default;
};

// Three floats and four bytes of padding; the padding takes no part in equality.
struct alignas(16) Float3 {
    float x = 0;
    float y = 0;
    float z = 0;

    float padding = 0; // zero, never compared

    bool operator==(const Float3& other) const { return x == other.x && y == other.y && z == other.z; }
};

// The per-frame uniform block of the edge light and its particles. The renderer uploads it as it is,
// so its layout is fixed (checked below). Equality is lane by lane, so a NaN lane makes frames unequal.
struct EffectFrame {
    // x: travel-axis length, y: edge-axis length, z: particles' centre line, w: intensity.
    Float4 geometry;
    // x: streak clock, y: ramp level, z: > 0 while a stream is active, w: > 0.5 for the phone layout.
    Float4 motion;
    float approach = 0;
    float pulsePhase = 0;
    float pulsePull = 0;
    // Exactly 1 when the run plays in the exit direction.
    float exitAmount = 0;
    Float4 gradient;
    ConfirmationSample confirmation;
    // > 0.5 when the frame describes the bottom (burn) edge.
    float bottom = 0;
    float lightHeadroom = 0;
    float headerLightFraction = 0;
    float lightAboveHeader = 0;
    float burnBreathPhase = 0;
    float padding[3] = {0, 0, 0}; // zero, never compared
    // x, y: where the burst is; z: seconds since it began; w: 0 none, 1 clipboard, 2 file.
    Float4 burnBurst;
    // x: travel-axis scale of bottom particles, y: streak alpha factor, z: embers' starting shade.
    Float3 burnShape{1, 1, 0};

    bool operator==(const EffectFrame& other) const;
};

// The frame drawn when nothing is lit: the defaults above.
inline constexpr EffectFrame idleEffectFrame() { return {}; }

// One particle instance of the particle shaders.
struct ParticleGlyph {
    // x, y: centre (x on the travel axis, y on the edge axis); z, w: quad width and height.
    Float4 geometry;
    // x: angle, y: alpha, z: per-particle code, w: kind code.
    Float4 optics;

    bool operator==(const ParticleGlyph&) const = default;
};

// The uniform of the burn-prompt quad.
struct BurnPromptFrame {
    Float4 pose;     // centre x, centre y, angle, opacity
    Float4 geometry; // width, height, bleed, headroom (written at draw time)
    float viewport[2] = {0, 0};
    float padding[2] = {0, 0}; // zero, never compared

    bool operator==(const BurnPromptFrame& other) const {
        return pose == other.pose && geometry == other.geometry && viewport[0] == other.viewport[0] &&
               viewport[1] == other.viewport[1];
    }
};

static_assert(std::endian::native == std::endian::little, "the GPU records are little-endian floats");
static_assert(std::is_trivially_copyable_v<EffectFrame> && std::is_standard_layout_v<EffectFrame>);
static_assert(std::is_trivially_copyable_v<ParticleGlyph> && std::is_standard_layout_v<ParticleGlyph>);
static_assert(std::is_trivially_copyable_v<BurnPromptFrame> && std::is_standard_layout_v<BurnPromptFrame>);
static_assert(sizeof(EffectFrame) == 144);
static_assert(offsetof(EffectFrame, geometry) == 0);
static_assert(offsetof(EffectFrame, motion) == 16);
static_assert(offsetof(EffectFrame, approach) == 32);
static_assert(offsetof(EffectFrame, pulsePhase) == 36);
static_assert(offsetof(EffectFrame, pulsePull) == 40);
static_assert(offsetof(EffectFrame, exitAmount) == 44);
static_assert(offsetof(EffectFrame, gradient) == 48);
static_assert(offsetof(EffectFrame, confirmation) == 64);
static_assert(offsetof(EffectFrame, confirmation) + offsetof(ConfirmationSample, tint) == 64);
static_assert(offsetof(EffectFrame, confirmation) + offsetof(ConfirmationSample, expansion) == 68);
static_assert(offsetof(EffectFrame, confirmation) + offsetof(ConfirmationSample, streamTime) == 72);
static_assert(offsetof(EffectFrame, confirmation) + offsetof(ConfirmationSample, visibility) == 76);
static_assert(offsetof(EffectFrame, bottom) == 80);
static_assert(offsetof(EffectFrame, lightHeadroom) == 84);
static_assert(offsetof(EffectFrame, headerLightFraction) == 88);
static_assert(offsetof(EffectFrame, lightAboveHeader) == 92);
static_assert(offsetof(EffectFrame, burnBreathPhase) == 96);
static_assert(offsetof(EffectFrame, burnBurst) == 112);
static_assert(offsetof(EffectFrame, burnShape) == 128);
static_assert(sizeof(ParticleGlyph) == 32);
static_assert(offsetof(ParticleGlyph, geometry) == 0);
static_assert(offsetof(ParticleGlyph, optics) == 16);
static_assert(sizeof(BurnPromptFrame) == 48);
static_assert(offsetof(BurnPromptFrame, pose) == 0);
static_assert(offsetof(BurnPromptFrame, geometry) == 16);
static_assert(offsetof(BurnPromptFrame, viewport) == 32);

} // namespace tavrin::surface
