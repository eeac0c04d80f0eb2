/*
 * Walks a Playback through opening, fading, reopening and retargeting, then checks the functions
 * that manage optional runs for the side, incoming and trial lights. A run keeps its own spring,
 * gradient and fade state, and visibility is worked out from these for whatever time is asked.
 * Times passed to a run rise in the order of the calls, because each change starts from the state
 * reached at that moment.
 */
#include "surface/Playback.h"

#include <gtest/gtest.h>

namespace tavrin::surface {
namespace {

constexpr auto entrance = TavrinDirection::entrance;
constexpr auto exitward = TavrinDirection::exit;

TEST(Playback, OpensFromPullZeroWithOneGradientUpdate) {
    const Playback run(5.0, 0.8, entrance);
    EXPECT_EQ(run.visibility(5.0), 1.0F);
    EXPECT_EQ(run.pull, (TavrinPull{5.0, 0, 0, 0.8}));
    TavrinGradient expected;
    expected.update(0.8, 5.0);
    EXPECT_EQ(run.gradient, expected);
    // 0.8 is beyond the drop zone's 0.75, so opening arms the gradient at once.
    EXPECT_EQ(run.gradient.startedAt, 5.0);
}

TEST(Playback, FadesAndReopensAlongTheSmoothstep) {
    Playback run(0.0, 0.5, entrance);
    // The fade runs from 1.0 to 1.56, so 1.28 is its middle, where the smoothstep is 0.5.
    run.beginFade(1.0, 0.56);
    const struct {
        double t;
        float visibility;
    } fading[] = {{0.5, 1.0F}, {1.0, 1.0F}, {1.28, 0.5F}, {1.56, 0.0F}, {3.0, 0.0F}};
    for (const auto& c : fading) {
        EXPECT_FLOAT_EQ(run.visibility(c.t), c.visibility) << c.t;
    }
    // A new target during a fade reopens the run from its current 0.5 over 0.28 s. Halfway, at
    // 1.42, it has regained half of the missing 0.5, which gives 0.75.
    run.retarget(0.6, 1.28);
    ASSERT_TRUE(run.reopening);
    EXPECT_FLOAT_EQ(run.reopening->visibility, 0.5F);
    EXPECT_FALSE(run.isFading());
    EXPECT_EQ(run.fadeVisibility, 1.0F); // left as it was
    EXPECT_FLOAT_EQ(run.visibility(1.42), 0.75F);
    EXPECT_FLOAT_EQ(run.visibility(1.56), 1.0F);
    // Fading again while reopening starts from where the reopening got to.
    run.beginFade(1.42, 0.56);
    EXPECT_FLOAT_EQ(run.fadeVisibility, 0.75F);
    EXPECT_FALSE(run.reopening);
}

TEST(Playback, AZeroLengthFadeKeepsItsVisibilityAtItsStartOnly) {
    Playback run(0.0, 0.5, entrance);
    run.beginFade(1.0, 0.0);
    // At the start itself the progress would be 0 / 0, so this moment has to give the old
    // visibility and not NaN.
    EXPECT_EQ(run.visibility(1.0), 1.0F);
    EXPECT_EQ(run.visibility(1.001), 0.0F);
}

TEST(Playback, AnEqualTargetLeavesTheSpringButStillUpdatesTheGradient) {
    Playback run(0.0, 0.3, entrance);
    // A different target resamples the spring at 0.5, so the movement goes on from where it was.
    run.retarget(0.9, 0.5);
    const TavrinPull afterFirst = run.pull;
    EXPECT_EQ(afterFirst.sampledAt, 0.5);
    EXPECT_GT(afterFirst.position, 0.0);
    EXPECT_EQ(run.gradient.startedAt, 0.5);
    run.gradient = {}; // so that the second update shows
    run.retarget(0.9, 0.7);
    // Resampling for an equal target would change sampledAt and the position, and this comparison
    // would fail.
    EXPECT_EQ(run.pull, afterFirst);
    EXPECT_EQ(run.gradient.startedAt, 0.7);
}

TEST(Playback, ASecondFadeChangesNothing) {
    Playback run(0.0, 0.9, entrance);
    run.beginFade(1.0, 0.56);
    const Playback before = run;
    run.beginFade(1.2, 0.4);
    // The first fade keeps its start and length; otherwise repeated calls during a drag's end
    // would keep pushing the end away.
    EXPECT_EQ(run, before);
}

TEST(Playback, SurfaceOperationsReviveOrReplaceRuns) {
    std::optional<Playback> side;
    updateSidePlayback(side, 0.4, 1.0);
    ASSERT_TRUE(side);
    EXPECT_EQ(side->direction, entrance);
    fadeSidePlayback(side, 2.0);
    // A fading side run is revived and keeps its start time, whereas a fading incoming run,
    // further down, is replaced by a new one.
    updateSidePlayback(side, 0.5, 2.1);
    EXPECT_EQ(side->startedAt, 1.0); // revived in place
    EXPECT_TRUE(side->reopening);

    std::optional<Playback> incoming;
    updateIncomingPlayback(incoming, 0.4, false, 1.0);
    ASSERT_TRUE(incoming);
    EXPECT_EQ(incoming->direction, exitward);
    const Playback open = *incoming;
    // No pull alone does not close the run; it fades only when the flag is true as well.
    updateIncomingPlayback(incoming, std::nullopt, false, 2.0);
    EXPECT_EQ(incoming, open);
    updateIncomingPlayback(incoming, std::nullopt, true, 2.0);
    EXPECT_TRUE(incoming->isFading());
    updateIncomingPlayback(incoming, 0.7, true, 2.2);
    EXPECT_EQ(incoming->startedAt, 2.2); // replaced, opening from pull 0
    EXPECT_EQ(incoming->pull.position, 0.0);
    EXPECT_FALSE(incoming->isFading());

    std::optional<Playback> trial;
    updateTrialPlayback(trial, 0.3, entrance, 1.0);
    updateTrialPlayback(trial, 0.4, entrance, 1.5);
    EXPECT_EQ(trial->startedAt, 1.0);
    // A change of direction replaces the trial run, while a new pull in the same direction only
    // retargets it.
    updateTrialPlayback(trial, 0.4, exitward, 1.6);
    EXPECT_EQ(trial->startedAt, 1.6);
    EXPECT_EQ(trial->direction, exitward);
}

TEST(ClipboardPlayback, EndsWhenItsReceiptClosesOrItsFadeEnds) {
    ClipboardPlayback clip{std::nullopt, Playback(9.0, 0.5, entrance), std::nullopt, std::nullopt};
    EXPECT_EQ(clip.endsAt(), std::nullopt);
    clip.playback.beginFade(9.5, 0.56);
    // 9.5 + 0.56 for the fade. The receipt below ends at 10.0 + 0.2 of hold + 0.6 of closing =
    // 10.8, and with an explicit hold at 12.0 + 0.6 = 12.6.
    EXPECT_DOUBLE_EQ(*clip.endsAt(), 10.06);
    clip.confirmation = TavrinConfirmation{10.0, std::nullopt, 0.6, true};
    EXPECT_DOUBLE_EQ(*clip.endsAt(), 10.8);
    clip.confirmation->holdUntil = 12.0;
    EXPECT_DOUBLE_EQ(*clip.endsAt(), 12.6);
}

TEST(BottomRun, ClearingAnswersAPendingReleaseExactlyOnce) {
    BottomRun bottom;
    bottom.playback.emplace(0.0, 0.5, entrance);
    // Without a release there is nobody to answer, and clearing just removes the run.
    bottom.clear(true);
    EXPECT_FALSE(bottom.playback);

    std::vector<bool> answers;
    bottom.playback.emplace(0.0, 0.5, entrance);
    bottom.release = BottomRelease{0.0, {}, 0.5, true, [&](bool accepted) { answers.push_back(accepted); }};
    bottom.clear(false);
    // The release is gone after the first answer, so this second call must not report true.
    bottom.clear(true);
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_FALSE(bottom.release);
}

} // namespace
} // namespace tavrin::surface
