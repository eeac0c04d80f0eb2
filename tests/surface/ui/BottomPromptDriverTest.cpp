/*
 * Checks when a burn prompt is shown and how it moves, by giving the driver a request and then
 * sampling it with place() at times of a manual clock. A sample needs both a held item in the
 * request and a ready target in the effects; losing either ends the prompt. No real time passes,
 * so each position and opacity belongs to an exact moment.
 */
#include "surface/ui/BottomPromptDriver.h"

#include <gtest/gtest.h>

namespace tavrin::surface {
namespace {

const QRectF kBox(85, 500, 220, 48);

// The motion flag goes into motion.z: 1 lets the prompt rise, bob and tilt, while 0 stands for
// reduced motion. The breath phase is fixed at 0.5 so the expected bob and tilt can be computed.
TavrinEffects overTarget(bool ready, bool motion) {
    TavrinEffects effects;
    effects.frame.bottom = 1;
    effects.frame.motion.z = motion ? 1 : 0;
    effects.frame.burnBreathPhase = 0.5F;
    effects.bottomUsesFooter = true;
    effects.bottomPromptReady = ready;
    return effects;
}

struct DriverFixture {
    ManualScheduler scheduler;
    BottomPromptDriver driver{scheduler};

    double now() const { return scheduler.clock().mediaTime(); }
    // Advances the clock before sampling, so the seconds count from the previous sample or
    // request.
    std::optional<BurnPromptSample> after(double seconds, const TavrinEffects& effects) {
        scheduler.advance(seconds);
        return driver.place(effects, now());
    }
};

TEST(BottomPromptDriver, AHeldItemOverAReadyTargetRaisesThePromptToItsPlaceAndItFadesWhenLetGo) {
    DriverFixture f;
    f.driver.setRequest(BottomPromptRequest{QStringLiteral("Drop to Burn Photo"), true, kBox, 2, 3});
    EXPECT_FALSE(f.driver.place(overTarget(true, true), f.now()).has_value()); // progress 0: nothing yet

    const auto rising = f.after(0.1, overTarget(true, true));
    ASSERT_TRUE(rising.has_value());
    EXPECT_GT(rising->center.y(), kBox.center().y() + 20); // still below its place
    EXPECT_EQ(rising->text.title, QStringLiteral("Drop to Burn Photo"));
    EXPECT_EQ(rising->text.size, kBox.size());
    EXPECT_EQ(rising->text.dynamicTypeSize, 2);
    EXPECT_EQ(rising->text.displayScale, 3);

    const auto placed = f.after(1.5, overTarget(true, true));
    ASSERT_TRUE(placed.has_value());
    EXPECT_NEAR(placed->opacity, 1, 1e-3);
    // At its place it bobs up with the breath and tilts by at most 1.5 degrees.
    EXPECT_NEAR(placed->center.y(), kBox.center().y() - 4 * (1 - std::cos(0.5)), 0.5);
    // 1.5 degrees is pi / 120 radians, scaled by the sine of the breath phase: sin(0.5) is about
    // 0.48, a tilt of roughly 0.72 degrees.
    EXPECT_NEAR(placed->angle, std::sin(0.5) * M_PI / 120, 1e-4);
    EXPECT_FALSE(f.driver.isAnimating(f.now()));

    // Let go (or the target stops being ready): it eases out over 0.2 s and is then gone.
    f.driver.setRequest(BottomPromptRequest{QStringLiteral("Drop to Burn Photo"), false, kBox, 2, 3});
    // At the moment of letting go there is still a sample, because this call starts the fade
    // rather than dropping the prompt.
    EXPECT_TRUE(f.driver.place(overTarget(true, true), f.now()).has_value());
    EXPECT_TRUE(f.driver.isAnimating(f.now()));
    EXPECT_FALSE(f.after(0.21, overTarget(true, true)).has_value());
}

TEST(BottomPromptDriver, UnderReducedMotionThePromptFadesInPlace) {
    DriverFixture f;
    f.driver.setRequest(BottomPromptRequest{QStringLiteral("Drop to Burn File"), true, kBox, 0, 2});
    f.driver.place(overTarget(true, false), f.now());
    const auto fading = f.after(0.1, overTarget(true, false));
    ASSERT_TRUE(fading.has_value());
    EXPECT_GT(fading->opacity, 0.2F);
    EXPECT_LT(fading->opacity, 0.99F);
    EXPECT_DOUBLE_EQ(fading->center.y(), kBox.center().y());
    EXPECT_EQ(fading->angle, 0);
    // The two steps add up to 0.21 s, just past the fade.
    EXPECT_NEAR(f.after(0.11, overTarget(true, false))->opacity, 1, 1e-6);
}

TEST(BottomPromptDriver, NoPromptWhileTheTargetIsNotReadyOrNothingIsHeld) {
    DriverFixture f;
    f.driver.setRequest(BottomPromptRequest{QStringLiteral("Drop to Clear Clipboard"), true, kBox, 0, 2});
    // A full second is far longer than the 0.1 s after which a ready target already shows its
    // prompt, so an empty result is not merely a late one.
    EXPECT_FALSE(f.after(1, overTarget(false, true)).has_value());
    f.driver.setRequest(std::nullopt);
    EXPECT_FALSE(f.after(1, overTarget(true, true)).has_value());
}

} // namespace
} // namespace tavrin::surface
