/*
 * Checks how runs, receipts, releases and bursts become the lanes of one EffectFrame at a given
 * moment. The composition cases start from plainInputs, change a few fields and call
 * composeEffectFrame, so each expected age is the frame time minus a start time. The remaining
 * cases drive OutgoingReceipt, closeSideTavrinIfIdle, emberFrame and transferFlash directly. Time
 * is passed in as plain seconds, so nothing here waits on a real clock.
 */
#include "surface/EffectComposition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tavrin::surface {
namespace {

// Restates the expected curve separately from the code under test: 0 at approach 0, the full
// visibility at approach 1, and about 0.64 of it at approach 0.37. Keep approach within 0 to 1,
// because outside it pow gets a negative base with a fractional exponent and returns NaN.
float expectedIntensity(float visibility, float approach) {
    return visibility * std::pow(1 - std::pow(1 - approach, 2.4F), 1.1F);
}

// Sets the time to 100 so that start times in the cases read as ages: a receipt started at 99.9 is
// 0.1 s old.
EffectInputs plainInputs() {
    EffectInputs in;
    in.size = {320, 700};
    in.visibility = 1;
    in.at = 100;
    return in;
}

TEST(EffectComposition, WithNothingGoingOnTheReceiptIsIdle) {
    // The two ends give 0 and 0.8 whatever the exponents are; only the middle value pins the shape
    // of the curve.
    for (const float approach : {0.0F, 0.37F, 1.0F}) {
        EffectInputs in = plainInputs();
        in.approach = approach;
        in.visibility = 0.8F;
        const EffectFrame frame = composeEffectFrame(in);
        EXPECT_EQ(frame.confirmation, (ConfirmationSample{0, 0, -1, 1}));
        EXPECT_FLOAT_EQ(frame.geometry.w, expectedIntensity(0.8F, approach));
        // On the side edge x is the width, 320, and z is half the height, 700 / 2.
        EXPECT_EQ(frame.geometry.x, 320);
        EXPECT_EQ(frame.geometry.z, 350);
        EXPECT_EQ(frame.gradient, (Float4{}));
        EXPECT_EQ(frame.motion, (Float4{0, 0, 1, 1}));
        EXPECT_EQ(frame.exitAmount, 0);
        EXPECT_EQ(frame.burnShape, (Float3{1, 1, 0}));
    }
}

TEST(EffectComposition, AGreenReceiptOneTenthOld) {
    EffectInputs in = plainInputs();
    // Without an explicit hold, closing begins 0.2 s after the start, so at an age of 0.1 s
    // visibility is still exactly 1.
    in.confirmation = TavrinConfirmation{99.9, std::nullopt, 0.6, true};
    const EffectFrame frame = composeEffectFrame(in);
    EXPECT_FLOAT_EQ(frame.confirmation.tint, 0.5F);
    EXPECT_FLOAT_EQ(frame.confirmation.expansion, 0.635F);
    EXPECT_EQ(frame.confirmation.visibility, 1.0F);
    EXPECT_FLOAT_EQ(frame.confirmation.streamTime, 0.1F);
    // approach 0 and visibility 1: w = rv × tint; the receipt brightens the approach.
    EXPECT_FLOAT_EQ(frame.geometry.w, 0.5F);
    EXPECT_FLOAT_EQ(frame.approach, 0.83F * 0.5F);
}

TEST(EffectComposition, ReducedMotionStopsStreaksExpansionPulseAndClipboardBursts) {
    // The run is 1 s old at time 100, which is the clock value expected in motion.x below; its
    // pull of 0.9 also arms the gradient.
    const Playback run(99.0, 0.9, TavrinDirection::exit);
    const BottomRelease clipboardRelease{99.5, {40, 60}, 0.8, false, {}};
    EffectInputs in = plainInputs();
    in.run = &run;
    in.reduceMotion = true;
    in.transferTime = 99.5;
    in.confirmation = TavrinConfirmation{99.9, std::nullopt, 0.6, true};
    in.bottomRelease = &clipboardRelease;
    const EffectFrame reduced = composeEffectFrame(in);
    // With reduced motion z is 0, which stops the stream, and y repeats the gradient's first lane.
    // The age in x still counts.
    EXPECT_EQ(reduced.motion, (Float4{1, reduced.gradient.x, 0, 1}));
    EXPECT_EQ(reduced.confirmation.expansion, 0);
    EXPECT_EQ(reduced.gradient.w, 0);
    EXPECT_EQ(reduced.burnBurst, (Float4{}));
    EXPECT_EQ(reduced.exitAmount, 1);

    in.reduceMotion = false;
    const EffectFrame moving = composeEffectFrame(in);
    EXPECT_FLOAT_EQ(moving.motion.x, 1.0F);
    EXPECT_NE(moving.gradient.w, 0);
    // The age is 100 - 99.5 = 0.5, and the last lane tells the burst kinds apart: 1 for a
    // clipboard release, 2 for file embers.
    EXPECT_EQ(moving.burnBurst, (Float4{40, 60, 0.5F, 1}));

    // Reduced motion drops the clipboard burst but not the file embers, which are 100 - 98 = 2 s
    // old here.
    in.reduceMotion = true;
    in.bottom = true;
    in.fileEmbers = LightBurst{98.0, {12, 0}};
    EXPECT_EQ(composeEffectFrame(in).burnBurst, (Float4{12, 0, 2, 2}));
}

TEST(EffectComposition, PulsePhaseTurnsEvery63Seconds) {
    EffectInputs in = plainInputs();
    in.pulseTime = 3.15;
    // One turn takes 6.3 s, so 3.15 s is half a turn.
    EXPECT_FLOAT_EQ(composeEffectFrame(in).pulsePhase, std::numbers::pi_v<float>);
    in.pulseTime = 6.3;
    // A full turn must wrap to 0. A phase left just below two pi would fail, although it means the
    // same angle.
    EXPECT_NEAR(composeEffectFrame(in).pulsePhase, 0.0F, 1e-6F);
}

TEST(EffectComposition, AFileDropShrinksTheBottomParticles) {
    const BottomRelease fileRelease{100.0, {}, 1.0, true, {}};
    EffectInputs in = plainInputs();
    in.bottomRelease = &fileRelease;
    in.at = 100.5;
    // Half a second after the drop x is at 0.5, y has lost half of its 0.68 and z is at 0.5. At
    // one second x stops at 0.025 rather than 0.
    const Float3 half = composeEffectFrame(in).burnShape;
    EXPECT_FLOAT_EQ(half.x, 0.5F);
    EXPECT_FLOAT_EQ(half.y, 0.66F);
    EXPECT_FLOAT_EQ(half.z, 0.5F);
    in.at = 101.0;
    EXPECT_EQ(composeEffectFrame(in).burnShape, (Float3{0.025F, 0.32F, 1}));
}

TEST(EffectComposition, TheBottomBreathStartsAfterTheDropZoneArmed) {
    const Playback run(100.0, 0.9, TavrinDirection::entrance);
    EffectInputs in = plainInputs();
    in.run = &run;
    in.bottom = true;
    in.at = 100.5;
    EXPECT_EQ(composeEffectFrame(in).burnBreathPhase, 0);
    // The expected phase equals two pi / 2.3: one second of a 2.3 s turn, counted from 0.66 s
    // after the run armed its gradient at 100. At 100.5 that point is not reached yet, hence the 0
    // above.
    in.at = 101.66;
    const EffectFrame frame = composeEffectFrame(in);
    EXPECT_NEAR(frame.burnBreathPhase, 2.7318196F, 1e-5F);
    EXPECT_EQ(frame.geometry.x, 700); // the travel axis is the height on the bottom edge
}

TEST(OutgoingReceipt, AReceiptThatKeepsTheLightOpenFadesItsTintInstead) {
    OutgoingReceipt receipt;
    receipt.confirmation = TavrinConfirmation{10.0, std::nullopt, 1.0, true};
    // Closing starts 0.2 s after the receipt's start and lasts its 1.0 s, so half a second later
    // it is halfway.
    const double halfwayClosed = 10.2 + 0.5;
    const ConfirmationSample closing = receipt.sample(halfwayClosed, std::nullopt, false);
    receipt.keepsOpen = true;
    const ConfirmationSample open = receipt.sample(halfwayClosed, std::nullopt, false);
    EXPECT_FLOAT_EQ(closing.visibility, 0.5F);
    EXPECT_EQ(open.visibility, 1.0F);
    // The closing progress moves from visibility to tint: the light stays fully visible while the
    // tint is halved, and the expansion is 0.29 larger at this point.
    EXPECT_FLOAT_EQ(open.tint, closing.tint * 0.5F);
    EXPECT_FLOAT_EQ(open.expansion, closing.expansion + 0.29F);
}

TEST(OutgoingReceipt, AnInterruptedReceiptBlendsToTheLiveOneOverAQuarterSecond) {
    OutgoingReceipt receipt;
    receipt.confirmation = TavrinConfirmation{10.0, std::nullopt, 0.6, false};
    receipt.transferStartedAt = 9.0;
    receipt.waitingForReceipt = true;
    // Has to be sampled before the interruption, which drops the confirmation. The blend must
    // start from exactly this value, or the light would jump.
    const ConfirmationSample frozen = receipt.sample(10.5, 9.0, false);
    receipt.interruptClosing(10.5, false);
    EXPECT_FALSE(receipt.confirmation);
    EXPECT_EQ(receipt.transferStartedAt, 9.0); // still waiting for a receipt
    EXPECT_EQ(receipt.sample(10.5, std::nullopt, false), frozen);
    EXPECT_EQ(receipt.sample(10.75, std::nullopt, false), (ConfirmationSample{0, 0, -1, 1}));

    // Without a pending receipt the transfer start is cleared along with the confirmation.
    OutgoingReceipt notWaiting;
    notWaiting.confirmation = TavrinConfirmation{10.0, std::nullopt, 0.6, false};
    notWaiting.transferStartedAt = 9.0;
    notWaiting.interruptClosing(10.5, false);
    EXPECT_FALSE(notWaiting.transferStartedAt);

    OutgoingReceipt keptOpen;
    keptOpen.confirmation = TavrinConfirmation{10.0, std::nullopt, 0.6, false};
    keptOpen.keepsOpen = true;
    // A receipt that keeps the light open has no closing to interrupt, so the call leaves it in
    // place.
    keptOpen.interruptClosing(10.5, false);
    EXPECT_TRUE(keptOpen.confirmation);
    EXPECT_FALSE(keptOpen.interrupted);
}

TEST(OutgoingReceipt, TheSideTavrinClosesOnlyWhenNothingHoldsIt) {
    OutgoingReceipt receipt;
    const struct {
        bool dragging, needsTavrin, waiting, confirmation, fades;
    } cases[] = {
        {false, false, false, false, true}, {true, false, false, false, false}, {false, true, false, false, false},
        {false, false, true, false, false}, {false, false, false, true, false},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh run, since a fade begun in one case would otherwise still show in
        // the next.
        std::optional<Playback> run = Playback(0.0, 0.5, TavrinDirection::entrance);
        receipt.waitingForReceipt = c.waiting;
        receipt.confirmation = c.confirmation ? std::optional(TavrinConfirmation{}) : std::nullopt;
        closeSideTavrinIfIdle(run, c.dragging, c.needsTavrin, receipt, 1.0);
        EXPECT_EQ(run->isFading(), c.fades);
    }
}

TEST(EmberFrame, DrawsEmbersOnlyWhileTheyExistAndTheTabIsReady) {
    const LightBurst embers{10.0, {150, 0}};
    const EffectFrame frame = emberFrame({390, 800}, 0.1F, 84, embers, true, 12.0);
    EXPECT_EQ(frame.geometry, (Float4{800, 390, 195, 0}));
    EXPECT_EQ(frame.motion, (Float4{0, 0, 1, 1}));
    // x comes from the burst, y is the 84 passed in, and the age is 12 - 10 = 2.
    EXPECT_EQ(frame.burnBurst, (Float4{150, 84, 2, 2}));
    EXPECT_EQ(frame.bottom, 1);
    EXPECT_EQ(emberFrame({390, 800}, 0.1F, 84, embers, false, 12.0), idleEffectFrame());
    EXPECT_EQ(emberFrame({390, 800}, 0.1F, 84, std::nullopt, true, 12.0), idleEffectFrame());
}

TEST(TransferFlash, StreaksLeaveInWavesAndConverge) {
    const ConfirmationSample receipt{0.5F, 0, 0, 0.8F};
    // At 0.15 s the first streak is halfway through its 0.3 s flight.
    const TransferFlash flash = transferFlash(10.15, receipt, {10.0, {100, 300}}, {390, 800});
    EXPECT_FLOAT_EQ(flash.red, 0.065F);
    EXPECT_FLOAT_EQ(flash.blue, 0.74F);
    // Streak 0 is halfway (p 0.5): alpha is the receipt's visibility.
    EXPECT_FLOAT_EQ(flash.streaks[0].coreOpacity, 0.8F);
    EXPECT_FLOAT_EQ(flash.streaks[0].glowOpacity, 0.24F);
    // The distance to the edge shrinks with the square of the progress: 1 - 0.5 * 0.5 = 0.75 of
    // the starting 106.
    EXPECT_NEAR(flash.streaks[0].core.x(), 0.75 * 106, 1e-9);
    // Streak 6 leaves 0.096 s later: p = 0.18.
    EXPECT_NEAR(flash.streaks[6].coreOpacity, std::sin(std::numbers::pi * 0.18) * 0.8, 1e-6);
    EXPECT_NEAR(flash.streaks[6].core.width(), 3 + 1 + 12 * 0.18 * 0.18, 1e-9);
    EXPECT_DOUBLE_EQ(flash.streaks[6].glow.width(), flash.streaks[6].core.width() + 10);
    // At the end every streak has reached the edge and vanished.
    const TransferFlash done = transferFlash(10.5, receipt, {10.0, {100, 300}}, {390, 800});
    // After 0.5 s the late streaks are done too. They meet at x 0 and at half the height, 800 / 2
    // = 400.
    for (const auto& streak : done.streaks) {
        EXPECT_NEAR(streak.coreOpacity, 0.0F, 1e-6F);
        EXPECT_EQ(streak.core.x(), 0.0);
        EXPECT_DOUBLE_EQ(streak.core.y(), 400.0);
    }
}

} // namespace
} // namespace tavrin::surface
