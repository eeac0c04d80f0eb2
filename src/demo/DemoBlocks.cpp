/*
 * Packs the demo's scene, cards and opening frames into the float lanes its shaders read. The
 * functions keep no state and narrow the scene's doubles to floats. The viewport lane is made
 * first and handed to the grid and card blocks, which copy it in unchanged.
 */
#include "demo/DemoBlocks.h"

namespace tavrin::demo {

namespace {

float f(double value) { return static_cast<float>(value); }

// An intensity of zero stands for a grid that does not refract, while pull, phase and age are
// passed on either way.
surface::Float4 gridLane(const surface::EffectFrame& frame, bool refracts) {
    return {frame.pulsePull, refracts ? frame.geometry.w : 0.0F, frame.pulsePhase, frame.motion.x};
}

// The clock of an opening's sparks, and the resting one of a frame that streams nothing.
constexpr float kRestingClock = 1.7F;

} // namespace

surface::Float4 demoViewport(const DemoScene& scene, float headroom) {
    return {f(scene.size.width()), f(scene.size.height()), f(scene.displayScale), headroom};
}

GridBlock gridBlock(const DemoScene& scene, const surface::Float4& viewport) {
    return {viewport, gridLane(scene.left, scene.refractsGrid), scene.left.gradient,
            gridLane(scene.right, scene.refractsGrid), scene.right.gradient};
}

CardBlock cardBlock(const DemoCard& card, const DemoScene& scene, const surface::Float4& viewport) {
    CardBlock block;
    const QPointF centre = card.rect.center();
    block.frame = {f(centre.x()), f(centre.y()), f(card.rect.width()), f(card.rect.height())};
    block.pose = {f(card.tilt), f(card.visibleFraction), f(card.progress), card.assembling ? 1.0F : 0.0F};
    block.viewport = viewport;
    // The two floats after this range keep their zeros and fill the block up to 64 bytes.
    block.artworkRange[0] = scene.artworkRange[0];
    block.artworkRange[1] = scene.artworkRange[1];
    return block;
}

ParticleLayout openingParticleLayout(const surface::EffectFrame& frame, bool mirrored) {
    // The third float is 1 for an opening that is not mirrored and 0 for one that is.
    return {{frame.geometry.x, frame.geometry.y, mirrored ? 0.0F : 1.0F, 0},
            {frame.confirmation.tint, frame.bottom, frame.motion.z > 0 ? frame.motion.x : kRestingClock, 0}};
}

ParticleLayout sceneParticleLayout(const DemoScene& scene) {
    // The zero in the third float marks the scene's layout as mirrored, and tint and bottom flag
    // stay off.
    return {{f(scene.size.width()), f(scene.size.height()), 0, 0}, {0, 0, kRestingClock, 0}};
}

} // namespace tavrin::demo
