/*
 * Checks the values stageFrame derives for drawing from a DemoState and a moment in time. The
 * tests build their state through updateGrab and releaseGrab with explicit times, then ask for
 * frames at chosen moments, so no clock runs and elapsed times are plain subtractions. A held cube
 * goes on either to a return flight or, through sentState, to a transfer. The transfer tests keep
 * their state const and sample it at several times, which shows the frame follows from the time
 * passed in.
 */
#include "demo/DemoState.h"

#include "surface/EffectFrame.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tavrin::demo {
namespace {

using surface::idleEffectFrame;

const QSizeF kStage(393, 852);

// A cube held far into the left opening from t = 1, released ready at t = 2 with a duration.
DemoState sentState(double duration) {
    DemoState state;
    // The tests built on this read state.transfer after the release. The release without a
    // duration at x = 110, further down, starts a return flight instead.
    state.simulatedDuration = duration;
    state.updateGrab(QPointF(150, 426), kStage, 1.0); // opens at 1.0
    state.updateGrab(QPointF(0, 426), kStage, 1.5);
    state.releaseGrab(2.0);
    return state;
}

TEST(StageFrame, NothingGlowsWhileTheCubeIsNotPulledOpen) {
    DemoState idle;
    PixelTransferArtwork frame = stageFrame(idle, kStage, 3, false, 3);
    EXPECT_EQ(frame.left, idleEffectFrame());
    EXPECT_EQ(frame.right, idleEffectFrame());
    EXPECT_FALSE(frame.heldCenter);
    EXPECT_FALSE(frame.releasedAt);
    EXPECT_EQ(frame.releaseDestination, QPointF(393, 0.36 * 852));
    EXPECT_EQ(frame.visibleFraction, 0.5);

    DemoState slight;
    // x = 210 is 13.5 right of the stage's middle at 196.5. The cube counts as held, so its centre
    // is reported, while the left opening stays idle.
    slight.updateGrab(QPointF(210, 400), kStage, 1);
    frame = stageFrame(slight, kStage, 1.2, false, 3);
    EXPECT_EQ(frame.left, idleEffectFrame());
    EXPECT_EQ(frame.heldCenter, slight.grab->center);
}

TEST(StageFrame, AHeldCubeOpensBothSidesWithItsPull) {
    DemoState state;
    state.updateGrab(QPointF(110, 426), kStage, 1.0);
    // Read back from the state, so the expectations below follow whatever pull updateGrab computes
    // for this position.
    const double pull = state.grab->pull;
    const auto frame = stageFrame(state, kStage, 1.3, false, 3);
    EXPECT_EQ(frame.left.geometry.x, 393.0F);
    EXPECT_EQ(frame.left.geometry.y, 852.0F);
    EXPECT_EQ(frame.left.geometry.z, 426.0F);
    EXPECT_GT(frame.left.geometry.w, 0);
    EXPECT_EQ(frame.left.pulsePull, static_cast<float>(pull));
    // Time since the opening: 1.3 - 1.0.
    EXPECT_FLOAT_EQ(frame.left.motion.x, 0.3F);
    EXPECT_EQ(frame.left.motion.z, 1.0F);
    EXPECT_EQ(frame.left.exitAmount, 0.0F);
    EXPECT_EQ(frame.right.exitAmount, 1.0F);
    EXPECT_EQ(frame.left.confirmation.streamTime, -1.0F);
    EXPECT_EQ(frame.left.gradient.w, 0.0F); // no stream, no pulse
    EXPECT_EQ(frame.left.burnShape, (surface::Float3{1, 1, 0}));
    // The first 0.06 of the pull shows nothing; the remaining 0.94 is stretched to the range 0 to
    // 1. A pull of 0.53 would give 0.5.
    const float shown = (static_cast<float>(pull) - 0.06F) / 0.94F;
    EXPECT_FLOAT_EQ(frame.left.approach, shown);
    EXPECT_FLOAT_EQ(frame.left.geometry.w, std::pow(1 - std::pow(1 - shown, 2.4F), 1.1F));
}

TEST(StageFrame, AReturnFlightKeepsTheOpeningsUntilItLands) {
    DemoState state;
    state.updateGrab(QPointF(110, 426), kStage, 1.0);
    state.releaseGrab(2.0);
    const auto during = stageFrame(state, kStage, 2.18, false, 3);
    EXPECT_GT(during.left.geometry.w, 0);
    ASSERT_TRUE(during.heldCenter);
    // No task runs in this test, so the flight is ended by hand. Without this the state would
    // still hold a flight at 2.36.
    state.returnFlight.reset(); // the return task ends the flight at 2.36
    const auto after = stageFrame(state, kStage, 2.36, false, 3);
    EXPECT_EQ(after.left, idleEffectFrame());
    EXPECT_FALSE(after.heldCenter);
}

TEST(StageFrame, ATransferStreamsThenTintsTheArrivalAndClosesAfterItsEnd) {
    const DemoState state = sentState(2);
    // The arrival ends at 2 + 2 = 4: the openings close at 4.7 and are gone at 5.26.
    const auto streaming = stageFrame(state, kStage, 3, false, 3);
    EXPECT_EQ(streaming.left.confirmation.streamTime, 1.0F);
    EXPECT_EQ(streaming.left.confirmation.tint, 0.0F);
    EXPECT_NE(streaming.left.gradient.w, 0.0F);
    EXPECT_EQ(streaming.releasedAt, 2.0);
    EXPECT_EQ(streaming.elapsed, 1.0);
    EXPECT_FALSE(streaming.completedAt);
    EXPECT_EQ(streaming.transferProgress, state.transfer->visibleProgress(1));
    ASSERT_TRUE(streaming.streakProgress);
    EXPECT_EQ(streaming.streakProgress->fraction, 0.5);
    // The release intensity eases the source's pull, limited to 0.84.
    const float s0 = (0.84F - 0.06F) / 0.94F;
    EXPECT_FLOAT_EQ(streaming.streakProgress->releaseIntensity, std::pow(1 - std::pow(1 - s0, 2.4F), 1.1F));
    EXPECT_EQ(streaming.releaseSource, state.transfer->source.center);
    EXPECT_EQ(streaming.releaseDestination, QPointF(393 + 0.0, 0.36 * 852));
    // Widened to 0.84 0.48 s after release.
    EXPECT_FLOAT_EQ(streaming.left.pulsePull, 0.84F);

    const auto arrived = stageFrame(state, kStage, 4.2, false, 3);
    // Counted from the release, not on the clock of the frame times: 2.0 here means the moment 4.
    EXPECT_EQ(arrived.completedAt, 2.0);
    EXPECT_FLOAT_EQ(arrived.left.confirmation.tint, 1.0F);
    EXPECT_FLOAT_EQ(arrived.left.confirmation.expansion, 1.27F);

    // Halfway through the closing, (4.98 - 4.7) / 0.56 = 0.5, so the opening must be smaller than
    // on arrival but not gone.
    const auto fading = stageFrame(state, kStage, 4.98, false, 3);
    EXPECT_GT(fading.left.geometry.w, 0);
    EXPECT_LT(fading.left.geometry.w, arrived.left.geometry.w);
    EXPECT_EQ(stageFrame(state, kStage, 5.27, false, 3).left, idleEffectFrame());
}

TEST(StageFrame, ReducedMotionDropsThePulseTheExpansionAndTheClock) {
    const DemoState state = sentState(2);
    const auto frame = stageFrame(state, kStage, 4.2, true, 3);
    EXPECT_EQ(frame.left.confirmation.expansion, 0.0F);
    EXPECT_EQ(frame.left.gradient.w, 0.0F);
    // Held at 1 although 3.2 s have passed since the opening at 1.0.
    EXPECT_EQ(frame.left.motion.x, 1.0F);
    EXPECT_EQ(frame.left.motion.z, 0.0F);
    EXPECT_EQ(frame.left.motion.w, 1.0F);
    EXPECT_TRUE(frame.reduceMotion);
}

TEST(StageFrame, TheStreakFractionDividesByTheUnpaddedDuration) {
    const DemoState state = sentState(0.5);
    // 0.5 s after the release the fraction is 0.5 / 0.5 = 1. Dividing by the 0.64 s the arrival
    // takes would give about 0.78.
    const auto frame = stageFrame(state, kStage, 2.5, false, 3);
    EXPECT_EQ(frame.streakProgress->fraction, 1.0);
    EXPECT_FALSE(frame.completedAt); // the arrival completes at 0.64 s
    EXPECT_EQ(stageFrame(state, kStage, 2.64, false, 3).completedAt, 0.64);
}

} // namespace
} // namespace tavrin::demo
