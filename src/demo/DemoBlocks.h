#pragma once

#include "demo/PixelTransferArtwork.h"
#include "surface/EffectFrame.h"

#include <cstddef>
#include <type_traits>

namespace tavrin::demo {

// The records the demo's shaders read, uploaded as they are: little-endian 32-bit floats in
// four-float lanes. Their layouts are fixed (checked below).

// The viewport lane of every demo block: stage width and height in points, display scale, headroom.
surface::Float4 demoViewport(const DemoScene& scene, float headroom);

// The background grid's block: the viewport, then per opening (pulsePull, intensity when the grid
// refracts, pulsePhase, age) and its gradient lane.
struct GridBlock {
    surface::Float4 viewport;
    surface::Float4 left;
    surface::Float4 leftGradient;
    surface::Float4 right;
    surface::Float4 rightGradient;
};

// One card's block: (centre x, centre y, width, height), (tilt, visible fraction, progress, 1 when
// assembling), the viewport and the cube's extent inside its artwork.
struct CardBlock {
    surface::Float4 frame;
    surface::Float4 pose;
    surface::Float4 viewport;
    float artworkRange[2] = {0, 0};
    float unused[2] = {0, 0};
};

GridBlock gridBlock(const DemoScene& scene, const surface::Float4& viewport);
CardBlock cardBlock(const DemoCard& card, const DemoScene& scene, const surface::Float4& viewport);

// The particle pass's two layout lanes: for an opening (travel, edge length, 0 when mirrored, 0) and
// (receipt tint, bottom flag, streak clock, 0); for the scene's symbols and fragments, the stage in
// points, mirrored, with the resting clock.
struct ParticleLayout {
    surface::Float4 lengths;
    surface::Float4 shading;
};
ParticleLayout openingParticleLayout(const surface::EffectFrame& frame, bool mirrored);
ParticleLayout sceneParticleLayout(const DemoScene& scene);

static_assert(std::is_trivially_copyable_v<GridBlock> && std::is_standard_layout_v<GridBlock>);
static_assert(std::is_trivially_copyable_v<CardBlock> && std::is_standard_layout_v<CardBlock>);
static_assert(sizeof(GridBlock) == 80);
static_assert(offsetof(GridBlock, viewport) == 0);
static_assert(offsetof(GridBlock, left) == 16);
static_assert(offsetof(GridBlock, leftGradient) == 32);
static_assert(offsetof(GridBlock, right) == 48);
static_assert(offsetof(GridBlock, rightGradient) == 64);
static_assert(sizeof(CardBlock) == 64);
static_assert(offsetof(CardBlock, frame) == 0);
static_assert(offsetof(CardBlock, pose) == 16);
static_assert(offsetof(CardBlock, viewport) == 32);
static_assert(offsetof(CardBlock, artworkRange) == 48);
static_assert(offsetof(CardBlock, unused) == 56);

} // namespace tavrin::demo
