/*
 * Checks the pure calculations behind the surface's lights and prompts: how far a point pulls a
 * side or the bottom, when a pull counts as engaged, which frames each light draws, and where the
 * burn prompt sits. No model, link or scheduler is involved, so each result follows from the
 * values passed in. The expected numbers are worked out from the geometry and pin the exact
 * boundaries.
 */
#include "surface/BurnPrompt.h"
#include "surface/SurfaceGeometry.h"
#include "surface/TavrinEffects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace tavrin::surface {
namespace {

// Both bands are open at their limit. The double 0.06 is not above the narrow limit but is above
// the wide one, which is 0.06 rounded to float; that float itself is above neither. NaN fails both
// comparisons and so never engages.
TEST(DeadBand, TheTwoBandsDifferExactlyAt006) {
    const struct {
        double pull;
        bool engaged;
        bool engagedWide;
    } cases[] = {
        {0.06, false, true},
        {static_cast<double>(0.06F), false, false},
        {0.0601, true, true},
        {0.0, false, false},
        {std::numeric_limits<double>::quiet_NaN(), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isEngaged(c.pull), c.engaged) << c.pull;
        EXPECT_EQ(isEngagedWide(c.pull), c.engagedWide) << c.pull;
    }
    EXPECT_EQ(kWideDeadBand, 0.05999999865889549);
}

TEST(SideZone, RampBoundaryAndDropZoneOnBothEdges) {
    // The ramp is min(0.58 × 320, 218) − 14 = 171.6. The drop boundary lies the inset plus a
    // quarter of the ramp from the edge: 14 + 42.9 = 56.9, where the pull is down to 0.75.
    const SideZone left{{100, 0, 320, 700}, 320, 14, false};
    EXPECT_NEAR(left.ramp(), 171.6, 1e-9);
    EXPECT_NEAR(left.dropBoundaryX(), 100 + 56.9, 1e-9);
    EXPECT_EQ(left.pull(110), 1.0); // inside the inset
    EXPECT_NEAR(left.pull(left.dropBoundaryX()), 0.75, 1e-12);
    // 5 beyond the ramp's end: the pull is clamped to 0 and does not turn negative.
    EXPECT_EQ(left.pull(100 + 14 + 171.6 + 5), 0.0);
    // 90 lies beyond the surface's own edge and still counts as inside the zone, as does the
    // boundary at 156.9.
    for (const double x : {90.0, 100.0, 110.0, 114.0, 140.0, 156.9}) {
        EXPECT_FALSE(left.isOutsideFileDropZone(x)) << x;
    }
    for (const double x : {157.0, 200.0, 400.0}) {
        EXPECT_TRUE(left.isOutsideFileDropZone(x)) << x;
    }

    // Mirrored: distances run leftwards from the right edge at 420, which puts the boundary at
    // 363.1.
    const SideZone right{{100, 0, 320, 700}, 320, 14, true};
    EXPECT_NEAR(right.dropBoundaryX(), 420 - 56.9, 1e-9);
    EXPECT_EQ(right.pull(415), 1.0);
    EXPECT_TRUE(right.isOutsideFileDropZone(300));
    EXPECT_FALSE(right.isOutsideFileDropZone(380));

    // A ramp never shrinks below 1.
    EXPECT_EQ((SideZone{{0, 0, 10, 10}, 10, 14, false}).ramp(), 1.0);
    // 0.58 × 600 is 348, so the cap of 218 applies, and a zero inset takes nothing off it.
    EXPECT_EQ((SideZone{{0, 0, 600, 10}, 600, 0, false}).ramp(), 218.0);
}

TEST(TavrinBottomTarget, PullFromTheFooterLine) {
    // With a second value of 0 the pull rises over 20 units, from 52 to 32 above the bottom, and
    // stays at 1 down to the bottom itself.
    const TavrinBottomTarget target{{0, 0, 400, 800}, 0};
    const QPointF start(200, 100);
    const struct {
        const char* what;
        QPointF point;
        double pull;
    } cases[] = {
        {"52 above the bottom", {200, 748}, 0.0},
        {"42 above", {200, 758}, 0.5},
        {"32 above", {200, 768}, 1.0},
        {"at the bottom", {200, 800}, 1.0},
        {"below the bounds", {200, 800.5}, 0.0},
        {"148 off centre (tolerance 148)", {348, 790}, 1.0},
        {"too far sideways", {349, 790}, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(target.pull(c.point, start), c.pull, 1e-12) << c.what;
    }
    // A drag must have moved at least 28 down from its start, or the target ignores it even where
    // the pull would be full.
    EXPECT_EQ(target.pull({200, 790}, {200, 763}), 0.0) << "27 below its start";
    EXPECT_EQ(target.pull({200, 790}, {200, 762}), 1.0) << "28 below its start";

    // The sideways tolerance depends on the width. Here the centre is 50, and 51 still counts
    // while 51.5 does not.
    const TavrinBottomTarget narrow{{0, 0, 100, 800}, 0};
    EXPECT_EQ(narrow.pull({51, 790}, start), 1.0);
    EXPECT_EQ(narrow.pull({51.5, 790}, start), 0.0);
    // The centre is 300, so 520 is 220 off it and the last point to count.
    const TavrinBottomTarget wide{{0, 0, 600, 800}, 40};
    EXPECT_EQ(wide.pull({520, 790}, start), 1.0);
    EXPECT_EQ(wide.pull({521, 790}, start), 0.0);
    // The 40 raises the start of the ramp to 92 above the bottom while its end stays at 32. The
    // point is 30 into those 60, hence 0.5.
    EXPECT_NEAR(wide.pull({300, 800 - 92 + 30}, start), 0.5, 1e-12);
}

TEST(TavrinEffects, ABottomFrameLightsNeitherTheEdgeNorTheHeader) {
    TavrinEffects effects;
    effects.frame.geometry.w = 0.7F;
    effects.frame.headerLightFraction = 0.2F;
    EXPECT_EQ(effects.lightFrame(), effects.frame);
    EXPECT_EQ(effects.aboveHeaderFrame().lightAboveHeader, 1.0F);
    // Any light in the bottom makes the frame a bottom frame, so both other lights fall back to
    // the idle frame.
    effects.frame.bottom = 0.6F;
    EXPECT_EQ(effects.lightFrame(), idleEffectFrame());
    EXPECT_EQ(effects.aboveHeaderFrame(), idleEffectFrame());
    // The bottom is cleared first, so the zero header fraction alone turns the light above the
    // header idle.
    effects.frame.bottom = 0;
    effects.frame.headerLightFraction = 0;
    EXPECT_EQ(effects.aboveHeaderFrame(), idleEffectFrame());
    effects.tabActive = false;
    EXPECT_EQ(effects.lightFrame(), idleEffectFrame());
}

TEST(BurnPrompt, RisesBobsAndTiltsWithMotionAndOnlyFadesWithout) {
    EffectFrame frame;
    frame.motion.z = 1;
    // A quarter turn puts the sine at its peak, where bob and tilt are largest.
    frame.burnBreathPhase = std::numbers::pi_v<float> / 2;
    const BottomPromptState shown = bottomPromptState(frame, true, true, false);
    EXPECT_TRUE(shown.change.isSpring());
    EXPECT_EQ(shown.motion.travel, 316.6);
    const BottomPromptState leavingBurn = bottomPromptState(frame, true, false, true);
    EXPECT_FALSE(leavingBurn.change.isSpring());
    EXPECT_DOUBLE_EQ(leavingBurn.change.duration(1, 0, 0, 0.001), 0.4);

    // Without motion the travel and phase are 0 and the change takes 0.2 s, against 0.4 s for the
    // non-spring change above.
    frame.motion.z = 0; // reduced motion
    const BottomPromptState reduced = bottomPromptState(frame, true, true, false);
    EXPECT_EQ(reduced.motion.travel, 0);
    EXPECT_EQ(reduced.motion.phase, 0);
    EXPECT_DOUBLE_EQ(reduced.change.duration(0, 1, 0, 0.001), 0.2);
    const QRectF rect(10, 500, 200, 40);
    BottomPromptMotion halfway = reduced.motion;
    // Set by hand to sample the prompt midway, where only the opacity shows the progress.
    halfway.progress = 0.5;
    const auto sample = halfway.sample(rect, {QStringLiteral("Drop to Burn Photo")});
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->center, rect.center()); // fades in place
    EXPECT_EQ(sample->angle, 0.0F);
    EXPECT_EQ(sample->opacity, 0.5F);

    // Half of the travel of 316.6 is still to go, which is 158.3. It is added to the rectangle's
    // centre at 520, and the bob lifts the result by 4. The tilt of π/120 is 1.5 degrees.
    BottomPromptMotion moving{0.5, std::numbers::pi / 2, 316.6};
    const auto bobbing = moving.sample(rect, {});
    EXPECT_DOUBLE_EQ(bobbing->center.y(), 158.3 + 520 - 4);
    EXPECT_FLOAT_EQ(bobbing->angle, static_cast<float>(std::numbers::pi / 120));
    // The text was passed without a size and takes the rectangle's.
    EXPECT_EQ(bobbing->text.size, rect.size());
}

TEST(BurnPrompt, AHiddenPromptPublishesNoPlacementAndAnEmptyOneKeepsTheLast) {
    // A progress of 0 yields no sample at all, not one with zero opacity.
    const BottomPromptMotion hidden{0, 0, 0};
    EXPECT_FALSE(hidden.sample({0, 0, 100, 30}, {}));

    std::optional<BurnPromptSample> placement;
    reducePlacement(placement, BurnPromptSample{{1, 2}, 0, 1, {}});
    // An empty value must not erase the placement already found; only another sample replaces it.
    reducePlacement(placement, std::nullopt);
    ASSERT_TRUE(placement);
    EXPECT_EQ(placement->center, QPointF(1, 2));
    reducePlacement(placement, BurnPromptSample{{3, 4}, 0, 1, {}});
    EXPECT_EQ(placement->center, QPointF(3, 4));
}

TEST(BurnPrompt, RelativeToTheSurfaceFrame) {
    PromptText text{QStringLiteral("Drop to Clear Clipboard"), {180, 24}, 5, 3, 3};
    const BurnPromptSample sample{{200, 700}, 0.02F, 0.9F, text};
    // The surface's origin is subtracted from the centre, 200 − 50 and 700 − 100, while angle and
    // opacity pass through. The geometry is 10 wider and 10 taller than the text, and the viewport
    // is the surface's size.
    const BurnPrompt prompt = sample.relative({50, 100, 390, 800});
    EXPECT_EQ(prompt.frame.pose, (Float4{150, 600, 0.02F, 0.9F}));
    EXPECT_EQ(prompt.frame.geometry, (Float4{190, 34, 5, 0}));
    EXPECT_EQ(prompt.frame.viewport[0], 390);
    EXPECT_EQ(prompt.frame.viewport[1], 800);
    EXPECT_EQ(prompt.text, text);
}

} // namespace
} // namespace tavrin::surface
