/*
 * Checks how a DemoScene is flattened into blocks of floats and how the streak clock turns
 * progress into playback time. The packing tests fix the slot of each value, since floatsOf reads
 * a block by position and not by name. The clock tests feed one DemoStreakClock several samples in
 * a row, because its tempo and elapsed time build on the sample before.
 */
#include "demo/DemoBlocks.h"
#include "demo/DemoStreakClock.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tavrin::demo {
namespace {

// Copies the bytes with memcpy, which avoids reading one type through a pointer to another. The
// block has to be trivially copyable and made of 4-byte floats; padding would show up as extra
// slots.
template <typename Block>
std::vector<float> floatsOf(const Block& block) {
    std::vector<float> floats(sizeof(Block) / 4);
    std::memcpy(floats.data(), &block, sizeof(Block));
    return floats;
}

DemoScene sampleScene() {
    DemoScene scene;
    scene.size = QSizeF(393, 852);
    scene.displayScale = 3;
    scene.left.pulsePull = 0.5F;
    scene.left.geometry.w = 0.7F;
    scene.left.pulsePhase = 1.25F;
    scene.left.motion.x = 2.5F;
    scene.left.gradient = {0.1F, 0.2F, 0.3F, 0.4F};
    scene.right.pulsePull = 0.25F;
    scene.right.geometry.w = 0.6F;
    scene.right.pulsePhase = 0.75F;
    scene.right.motion.x = 1.5F;
    scene.right.gradient = {0.5F, 0.6F, 0.7F, 0.8F};
    scene.artworkRange[0] = 0.125F;
    scene.artworkRange[1] = 0.875F;
    return scene;
}

TEST(DemoBlocks, TheGridBlockPacksTheViewportAndBothOpenings) {
    DemoScene scene = sampleScene();
    const surface::Float4 viewport = demoViewport(scene, 1.5F);
    EXPECT_EQ(floatsOf(gridBlock(scene, viewport)),
              (std::vector<float>{393, 852, 3, 1.5F, 0.5F, 0.7F, 1.25F, 2.5F, 0.1F, 0.2F, 0.3F, 0.4F, 0.25F, 0.6F, 0.75F,
                                  1.5F, 0.5F, 0.6F, 0.7F, 0.8F}));
    // Without refraction the grid does not see the openings' intensity.
    scene.refractsGrid = false;
    const auto still = floatsOf(gridBlock(scene, viewport));
    EXPECT_EQ(still[5], 0.0F);
    EXPECT_EQ(still[13], 0.0F);
}

TEST(DemoBlocks, TheCardBlockPacksPoseViewportAndArtworkRange) {
    const DemoScene scene = sampleScene();
    // The rect is packed as centre and size, (10 + 50, 20 + 25) = (60, 45), and the last field,
    // 0.5, comes before 0.375 in the block. Two zeros fill up the sixteen slots.
    const DemoCard card{QRectF(10, 20, 100, 50), -0.125, 0.375, true, 0.5};
    EXPECT_EQ(floatsOf(cardBlock(card, scene, demoViewport(scene, 1))),
              (std::vector<float>{60, 45, 100, 50, -0.125F, 0.5F, 0.375F, 1, 393, 852, 3, 1, 0.125F, 0.875F, 0, 0}));
    DemoCard sending = card;
    sending.assembling = false;
    EXPECT_EQ(floatsOf(cardBlock(sending, scene, demoViewport(scene, 1)))[7], 0.0F);
}

TEST(DemoBlocks, ParticleLayoutsOfTheOpeningsAndTheScene) {
    surface::EffectFrame frame;
    frame.geometry = {393, 852, 426, 1};
    frame.confirmation.tint = 0.25F;
    frame.motion = {3.5F, 0, 1, 1};
    const auto left = openingParticleLayout(frame, false);
    EXPECT_EQ(left.lengths, (surface::Float4{393, 852, 1, 0}));
    EXPECT_EQ(left.shading, (surface::Float4{0.25F, 0, 3.5F, 0}));
    frame.motion.z = 0; // reduced motion: the resting clock
    const auto right = openingParticleLayout(frame, true);
    EXPECT_EQ(right.lengths, (surface::Float4{393, 852, 0, 0}));
    // The resting 1.7 replaces the frame's 3.5. The scene's own layout uses it too, although the
    // openings of sampleScene stand at 2.5 and 1.5.
    EXPECT_EQ(right.shading.z, 1.7F);
    const auto symbols = sceneParticleLayout(sampleScene());
    EXPECT_EQ(symbols.lengths, (surface::Float4{393, 852, 0, 0}));
    EXPECT_EQ(symbols.shading, (surface::Float4{0, 0, 1.7F, 0}));
}

TEST(DemoStreakClock, TempoFollowsTheProgressRate) {
    struct Case {
        float rate;
        float tempo;
    };
    // The tempo rises from 0.48 to 1 at rate 0.1, is flat until 0.2, then climbs to 2.55 at 1.5
    // and stays there. Rate 0.85 is the middle of that climb: 1 + 1.55 / 2 = 1.775.
    const Case cases[] = {{0, 0.48F}, {0.05F, 0.74F}, {0.1F, 1}, {0.2F, 1}, {0.85F, 1.775F}, {1.5F, 2.55F}, {9, 2.55F}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(DemoStreakClock::tempoFor(c.rate), c.tempo) << c.rate;
    }
}

TEST(DemoStreakClock, ANewReleaseRestartsAtTheOpeningsAgeAndTheTempoEasesTowardTheRate) {
    DemoStreakClock clock;
    const surface::Float4 at2{2, 0, 1, 1};
    auto playback = clock.sample(at2, StreakProgress{10, 0, 0.8F});
    ASSERT_TRUE(playback);
    EXPECT_EQ(playback->elapsed, 2.0F);
    EXPECT_EQ(playback->releaseIntensity, 0.8F);
    // A standing progress slows the streaks toward 0.48.
    playback = clock.sample({2.12F, 0, 1, 1}, StreakProgress{10, 0, 0.8F});
    const float dt = 2.12F - 2.0F;
    // The tempo nears its target with a time constant of 0.12 s: after 0.12 s it is 0.48 + 0.368 ·
    // 0.52, about 0.671. Elapsed time advances by the mean of the old and new tempo, to about
    // 2.1003.
    const float tempo = 0.48F + std::exp(dt / -0.12F) * (1 - 0.48F);
    EXPECT_FLOAT_EQ(clock.tempo, tempo);
    EXPECT_FLOAT_EQ(playback->elapsed, 2 + dt * (1 + tempo) / 2);
    // Time that does not move advances nothing.
    EXPECT_FLOAT_EQ(clock.sample({2.12F, 0, 1, 1}, StreakProgress{10, 0.2, 0.8F})->elapsed, playback->elapsed);
    // Another release starts over at that opening's age.
    EXPECT_EQ(clock.sample({0.5F, 0, 1, 1}, StreakProgress{20, 0, 1})->elapsed, 0.5F);
    EXPECT_EQ(clock.tempo, 1.0F);
}

TEST(DemoStreakClock, ReducedMotionOrNoTransferGivesNoPlaybackAndResetsTheTempo) {
    DemoStreakClock clock;
    clock.sample({1, 0, 1, 1}, StreakProgress{10, 0, 1});
    clock.sample({1.5F, 0, 1, 1}, StreakProgress{10, 0, 1});
    // It takes a second sample to move the tempo; without one, the reset to 1 checked below would
    // prove nothing.
    ASSERT_NE(clock.tempo, 1.0F);
    EXPECT_FALSE(clock.sample({1.6F, 0, 0, 1}, StreakProgress{10, 0, 1}));
    EXPECT_EQ(clock.tempo, 1.0F);
    EXPECT_FALSE(clock.previous);
    EXPECT_FALSE(clock.sample({1.7F, 0, 1, 1}, std::nullopt));
}

} // namespace
} // namespace tavrin::demo
