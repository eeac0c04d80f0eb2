/*
 * Pins the byte layout and defaults of EffectFrame, its equality, the raw values of a direction,
 * and the timing of TavrinGradient. The gradient cases feed a series of pulls with rising times
 * through update and then read frame, which takes its own time. Because update keeps the start,
 * the peak and the retreat between calls, the order of the calls decides the result.
 */
#include "surface/EffectFrame.h"
#include "surface/TavrinGradient.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace tavrin::surface {
namespace {

// Reads through memcpy because the offset is a plain byte count; the caller must keep offset + 4
// within the frame.
float floatAt(const EffectFrame& frame, std::size_t offset) {
    float value = 0;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(&frame) + offset, sizeof value);
    return value;
}

TEST(EffectFrame, DefaultIsZeroButStreamTimeVisibilityAndBurnShape) {
    const EffectFrame frame;
    for (std::size_t offset = 0; offset < sizeof(EffectFrame); offset += 4) {
        // Bytes 72 and 76 are the confirmation's stream time and visibility, 128 and 132 the first
        // two lanes of burnShape. Moving a field fails here, and so does padding that is not zero.
        const float expected = offset == 72 ? -1.0F : offset == 76 || offset == 128 || offset == 132 ? 1.0F : 0.0F;
        EXPECT_EQ(floatAt(frame, offset), expected) << "at byte " << offset;
    }
    EXPECT_EQ(frame, idleEffectFrame());
}

TEST(EffectFrame, EqualityIsLaneByLaneAndANaNLaneIsUnequal) {
    EffectFrame a;
    EffectFrame b;
    b.burnShape.padding = 7; // padding takes no part
    EXPECT_EQ(a, b);
    b.burnBreathPhase = 0.5F;
    EXPECT_NE(a, b);
    a.motion.y = std::numeric_limits<float>::quiet_NaN();
    // Even an exact copy compares unequal once a lane is NaN, so a test for a changed frame
    // reports a change each time.
    const EffectFrame copy = a;
    EXPECT_NE(a, copy);
}

TEST(TavrinDirection, OnlyZeroAndOneAreDirections) {
    EXPECT_EQ(directionFromRaw(0.0F), TavrinDirection::entrance);
    EXPECT_EQ(directionFromRaw(1.0F), TavrinDirection::exit);
    EXPECT_EQ(directionFromRaw(0.5F), std::nullopt);
    EXPECT_EQ(directionFromRaw(std::numeric_limits<float>::quiet_NaN()), std::nullopt);
    EXPECT_EQ(rawValue(TavrinDirection::exit), 1.0F);
}

TEST(TavrinGradient, UnarmedGivesZeroAndSteadyTheFullValue) {
    TavrinGradient gradient;
    gradient.update(0.5, 1.0);
    // 0.74 stays just under the 0.75 that arms the gradient.
    gradient.update(0.74, 2.0);
    EXPECT_FALSE(gradient.startedAt);
    EXPECT_EQ(gradient.frame(3.0, false), (Float4{0, 0, 0, 0}));
    EXPECT_EQ(gradient.frame(3.0, true), (Float4{1, 0, 1.02F, 0}));
    gradient.update(0.8, 4.0);
    // The steady form ignores time: half a second after arming it gives the same lanes as before
    // arming.
    EXPECT_EQ(gradient.frame(4.5, true), (Float4{1, 0, 1.02F, 0}));
}

TEST(TavrinGradient, ArmsAtTheDropZoneAndItsFirstLaneReachesOneAfter066Seconds) {
    TavrinGradient gradient;
    gradient.update(0.75, 10.0);
    ASSERT_EQ(gradient.startedAt, 10.0);
    EXPECT_EQ(gradient.peakPull, 0.75);
    EXPECT_TRUE(gradient.isInDropZone);
    EXPECT_EQ(gradient.frame(9.0, false).x, 0.0F); // before the start counts as the start
    EXPECT_EQ(gradient.frame(9.0, false).z, 0.0F);
    // 0.33 s is half of the 0.66 s the first lane needs; the third lane takes a full second.
    EXPECT_FLOAT_EQ(gradient.frame(10.33, false).x, 0.5F);
    EXPECT_EQ(gradient.frame(10.66, false).x, 1.0F);
    EXPECT_FLOAT_EQ(gradient.frame(11.0, false).z, 1.0F);
    // Staying in the zone never restarts it.
    for (double t = 10.0; t < 40.0; t += 0.5) {
        gradient.update(0.9, t);
    }
    EXPECT_EQ(gradient.startedAt, 10.0);
}

TEST(TavrinGradient, ReEntryRestartsOnlyOnceTheLightHasRetreated) {
    TavrinGradient gradient;
    gradient.update(1.0, 0.0);
    gradient.update(0.2, 1.0);
    // The retreat aims at the peak minus the current pull, 1.0 - 0.2 = 0.8.
    EXPECT_DOUBLE_EQ(gradient.retreat.target, 0.8);
    gradient.update(0.8, 3.0); // the retreat is near 0.8: 1.0 - 0.8 > 0.06
    EXPECT_EQ(gradient.startedAt, 0.0);

    gradient.update(0.0, 4.0);
    gradient.update(0.9, 10.0); // retreat settled near 1.0
    EXPECT_EQ(gradient.startedAt, 10.0);
    EXPECT_EQ(gradient.peakPull, 0.9);
    // A restart also clears the retreat, so the next one is measured from the new peak.
    EXPECT_EQ(gradient.retreat, (TavrinPull{10.0, 0, 0, 0}));
}

TEST(TavrinGradient, TheRestartBandIsTheWideOne) {
    // peak - retreat exactly at the single-precision 0.06 widened restarts; just above does not.
    const double band = static_cast<double>(0.06F);
    for (const auto& [gap, restarts] : {std::pair{band, true}, std::pair{band + 1e-9, false}}) {
        TavrinGradient gradient;
        gradient.startedAt = 0.0;
        gradient.peakPull = gap; // the retreat is at rest at 0
        gradient.retreat = {5.0, 0, 0, 0};
        gradient.update(0.9, 5.0);
        EXPECT_EQ(gradient.startedAt == 5.0, restarts) << gap;
    }
}

} // namespace
} // namespace tavrin::surface
