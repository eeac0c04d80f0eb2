/*
 * Checks the particle glyphs computed from an EffectFrame: the hash behind them, a few pinned
 * glyphs, and which kinds appear for which frame. The field is a pure function of its arguments,
 * so most cases compute glyphs, change one lane of the frame and compare again. The last lane of a
 * glyph's optics tells its kind: 0 and 1 on the side edge, -1 to -2 for bottom embers and
 * clipboard sparks, -3 to -4 for file sparks. Changes to a frame add up within a case, so its
 * steps can't be reordered freely.
 */
#include "surface/ParticleField.h"
#include "surface/SampleFrames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace tavrin::surface {
namespace {

using test::streamingFrame;

EffectFrame bottomFrame() {
    EffectFrame frame;
    // On the bottom edge the travel axis is the height, 852, followed by the width and its half,
    // 393 / 2 = 196.5.
    frame.geometry = {852, 393, 196.5F, 1};
    frame.motion = {1.3F, 1, 1, 1};
    frame.bottom = 1;
    return frame;
}

// Stricter than comparing floats: 0 and -0 differ here, while identical NaN bits match. It relies
// on a glyph being eight floats without padding.
bool sameBits(const std::vector<ParticleGlyph>& a, const std::vector<ParticleGlyph>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(ParticleGlyph)) == 0;
}

int countKind(const std::vector<ParticleGlyph>& glyphs, float kind) {
    // An exact comparison, which suits the whole-number kinds 0 and 1 but not the ranges used by
    // embers and sparks.
    return static_cast<int>(std::count_if(glyphs.begin(), glyphs.end(), [&](const ParticleGlyph& g) { return g.optics.w == kind; }));
}

TEST(ParticleField, TheHashIsLowBias32OverTwoToThe24) {
    EXPECT_EQ(particleHash(0), 0.0F);
    // lowbias32(1) = 0x688990c0 -> low 24 bits 0x8990c0
    EXPECT_EQ(particleHash(1), static_cast<float>(0x8990c0) / 16777216.0F);
    // Only the low 32 bits count.
    EXPECT_EQ(particleHash(1 + (std::int64_t{1} << 32)), particleHash(1));
    // Converted to 32 bits, -1 becomes 0xffffffff, so negative inputs are well defined too.
    EXPECT_EQ(particleHash(-1), particleHash(0xffffffffLL));
}

TEST(ParticleField, AKnownFrameGivesTheseGlyphsBitForBit) {
    const auto glyphs = ParticleField::glyphs(streamingFrame());
    EXPECT_TRUE(sameBits(glyphs, ParticleField::glyphs(streamingFrame())));
    // The count is checked first, and fatally, because the pins below index up to 92, the last
    // glyph.
    ASSERT_EQ(glyphs.size(), 93U);
    const struct {
        std::size_t index;
        std::uint32_t bits[8];
    } pinned[] = {
        {0, {0x434fbcb2, 0x43cfbfa5, 0x410bfd74, 0x40968abd, 0xbf02a98c, 0x373d6434, 0x3ec09564, 0x00000000}},
        {10, {0x4341801c, 0x43db805f, 0x4171a03d, 0x4171a03d, 0x40538a72, 0x3e504f52, 0x451fe000, 0x3f800000}},
        {80, {0x43a78b93, 0x44169aa4, 0x421583ec, 0x409e946f, 0xbf472d3d, 0x3f66ed7b, 0x3f44a637, 0x00000000}},
        {92, {0x43be5814, 0x43d38fc9, 0x41dcc1cd, 0x406a4abe, 0x3ea3d538, 0x3b82b5df, 0x3f6ecb1d, 0x00000000}},
    };
    for (const auto& pin : pinned) {
        // Comparing bits catches a change in the last place, such as one from reordering a sum,
        // that a tolerance would hide. A different glyph order fails here as well.
        std::uint32_t bits[8];
        std::memcpy(bits, &glyphs[pin.index], sizeof bits);
        for (int lane = 0; lane < 8; ++lane) {
            EXPECT_EQ(bits[lane], pin.bits[lane]) << "glyph " << pin.index << " lane " << lane;
        }
    }
}

TEST(ParticleField, ABottomFrameWithoutAStreamHasOnlyItsClipboardSparks) {
    EffectFrame frame = bottomFrame();
    // On the bottom a stopped stream leaves no embers, so whatever appears below comes from the
    // burst alone.
    frame.motion.z = 0;
    EXPECT_TRUE(ParticleField::glyphs(frame).empty());
    frame.burnBurst = {200, 800, 0.3F, 1};
    const auto sparks = ParticleField::glyphs(frame);
    EXPECT_FALSE(sparks.empty());
    EXPECT_LE(sparks.size(), std::size_t{ParticleField::clipboardSparkCount});
    for (const auto& spark : sparks) {
        EXPECT_LE(spark.optics.w, -1.0F);
        EXPECT_GE(spark.optics.w, -2.0F);
    }
    // Sparks exist only strictly inside the burst's life: present at 0.3 s, gone by 0.9 s, and not
    // yet there at age 0.
    frame.burnBurst.z = 0.9F;
    EXPECT_TRUE(ParticleField::glyphs(frame).empty());
    frame.burnBurst.z = 0;
    EXPECT_TRUE(ParticleField::glyphs(frame).empty());
}

TEST(ParticleField, OnTheBottomEveryParticleIsAnEmberRisingAwayFromTheEdge) {
    const auto glyphs = ParticleField::glyphs(bottomFrame());
    ASSERT_FALSE(glyphs.empty());
    for (const auto& glyph : glyphs) {
        // The small margin allows for rounding right at -1.
        EXPECT_LT(glyph.optics.w, -1.0F + 1e-6F);
        EXPECT_GE(glyph.optics.w, -2.0F);
        EXPECT_LE(glyph.geometry.x, 852.0F * 1.01F);
        EXPECT_LT(std::abs(glyph.optics.x), 3.1416F);
    }
}

TEST(ParticleField, AStoppedStreamFreezesTheClock) {
    EffectFrame frame = streamingFrame();
    frame.motion.z = 0;
    const auto first = ParticleField::glyphs(frame);
    // With the stream off, moving the clock from 2.75 to 9.5 must not move a glyph. Unlike on the
    // bottom, the side keeps its particles and only freezes them.
    frame.motion.x = 9.5F;
    EXPECT_TRUE(sameBits(first, ParticleField::glyphs(frame)));
    EXPECT_FALSE(first.empty());
}

TEST(ParticleField, FamiliesFollowTheStreamTheLayoutAndTheIntensity) {
    EffectFrame frame = streamingFrame();
    const auto streaming = ParticleField::glyphs(frame);
    // Stays at -1 for the rest of the case, so the later comparisons are free of transfer streaks.
    frame.confirmation.streamTime = -1;
    const auto idle = ParticleField::glyphs(frame);
    EXPECT_GT(streaming.size(), idle.size()) << "transfer streaks only while streaming";
    EXPECT_LE(countKind(idle, 1), 6) << "two of the eight reflections are left out on a phone";

    frame.motion.w = 0; // not the phone layout: no extra streaks, all reflections
    const auto desktop = ParticleField::glyphs(frame);
    EXPECT_FALSE(sameBits(idle, desktop));

    frame.geometry.w = 0;
    EXPECT_TRUE(ParticleField::glyphs(frame).empty());
}

TEST(ParticleField, AnExitRunPlaysBackward) {
    EffectFrame frame = streamingFrame();
    frame.confirmation.streamTime = -1;
    const auto entering = ParticleField::glyphs(frame);
    frame.exitAmount = 1;
    const auto leaving = ParticleField::glyphs(frame);
    // Has to hold before the loop, which pairs the glyphs by index.
    ASSERT_EQ(entering.size(), leaving.size()); // the same cycles, run the other way
    bool anyReversed = false;
    for (std::size_t i = 0; i < entering.size(); ++i) {
        // A reversed particle's angle differs by about half a turn, hence the limit of 3 radians.
        // One such glyph of kind 0 is enough.
        anyReversed = anyReversed || (entering[i].optics.w == 0 && std::abs(entering[i].optics.x - leaving[i].optics.x) > 3.0F);
    }
    EXPECT_TRUE(anyReversed);
}

TEST(ParticleField, AStreakPlaybackRunsOnItsOwnClockAndCapsTheIntensity) {
    EffectFrame frame = streamingFrame();
    frame.confirmation.streamTime = -1;
    // 2.75 is also the frame's own clock and 1 its full intensity, so the result must match bit
    // for bit.
    const auto own = ParticleField::glyphs(frame, ParticleField::StreakPlayback{2.75F, 1});
    EXPECT_TRUE(sameBits(own, ParticleField::glyphs(frame))) << "the same time as the frame's clock";
    // The same clock at intensity 0 leaves fewer glyphs.
    EXPECT_TRUE(ParticleField::glyphs(frame, ParticleField::StreakPlayback{2.75F, 0}).size() < own.size());
}

TEST(ParticleField, FileSparksRiseOnlyWhileTheBurnLasts) {
    EffectFrame frame = bottomFrame();
    // Age 1 s and kind 2, the file embers; fileSparks gives nothing for kind 1, as the last check
    // shows.
    frame.burnBurst = {200, 84, 1.0F, 2};
    frame.headerLightFraction = 0.12F;
    const auto sparks = ParticleField::fileSparks(frame, 1.0F / 3);
    ASSERT_FALSE(sparks.empty());
    EXPECT_LE(sparks.size(), std::size_t{ParticleField::fileSparkCount});
    for (const auto& spark : sparks) {
        EXPECT_LE(spark.optics.w, -3.0F);
        EXPECT_GE(spark.optics.w, -4.0F);
        EXPECT_LT(spark.geometry.x, 852.0F);
    }
    EXPECT_TRUE(sameBits(sparks, ParticleField::fileSparks(frame, 1.0F / 3)));
    // A copy, so that the frame itself goes on from age 1 to the 7.7 s check, by which time the
    // last spark is gone.
    EffectFrame late = frame;
    late.burnBurst.z = 7.0F;
    EXPECT_LT(ParticleField::fileSparks(late, 1.0F / 3).size(), sparks.size()) << "sparks whose flight is over are gone";
    frame.burnBurst.z = 7.7F;
    EXPECT_TRUE(ParticleField::fileSparks(frame, 1.0F / 3).empty());
    frame.burnBurst = {200, 84, 1.0F, 1};
    EXPECT_TRUE(ParticleField::fileSparks(frame, 1.0F / 3).empty());
}

} // namespace
} // namespace tavrin::surface
