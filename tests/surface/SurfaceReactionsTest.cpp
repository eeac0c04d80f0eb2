/*
 * Drives a surface model through its controls, its scene phase and a fake link, then checks the
 * runs, haptics, sounds and link calls that come out. Tests move time by advancing the scheduler,
 * so an end can be checked to a fraction of a millisecond. Values set on the fake link, such as
 * the trial, take effect when the test calls the model's matching change method. The scene phase
 * and tab readiness outlast a table case, so the burn cases set both afresh.
 */
#include "SurfaceFixture.h"

#include <algorithm>
#include <vector>

namespace tavrin::surface {
namespace {

using Stage = link::PhoneTrial::Stage;

class SurfaceReactionsTest : public SurfaceFixture {
protected:
    bool called(const std::string& call) const {
        // Matches the whole string at any position, so it proves that a call was made but not
        // when. Tests that care about order look at the last entry instead.
        return std::find(link.calls.begin(), link.calls.end(), call) != link.calls.end();
    }
    // A burn release over an open bottom run; each answer is kept.
    void releaseBottom(bool isFile) {
        // The release needs this run: without a tracked bottom it is refused at once, as the end
        // of the burn test shows.
        controls.trackBottom(0.9);
        controls.releaseBottom(QPointF(300, 700), isFile, [this](bool played) { answers.push_back(played); });
    }

    // Answers in order of arrival. Whole lists are compared, so an extra answer fails as surely as
    // a wrong one.
    std::vector<bool> answers;
};

TEST_F(SurfaceReactionsTest, BurnReleasesAnswerOnceEvenWhenTheTabOrTheSceneCutsThemShort) {
    struct Case {
        const char* name;
        bool isFile;
        std::function<void()> during; // 0.1 s into the release
        std::vector<bool> answers;
        // Measured to the last expected answer, not the first.
        double answeredAfter; // since the release
    };
    // In the second-release case the new release is refused at 0.1 s with false, while the first
    // plays on and answers true at its normal end, hence false before true. An inactive scene cuts
    // a file short but not a photo, which still answers false after its full length.
    const Case cases[] = {
        {"a photo plays through", false, [] {}, {true}, BottomDrop::kPhotoRelease + 1.0 / 30},
        {"a file plays through", true, [] {}, {true}, BottomDrop::kFileRelease},
        {"a tab switch", true, [this] { model.setTabReady(false); }, {false}, 0.1},
        {"a second release while one plays", true, [this] { releaseBottom(false); },
         {false, true}, BottomDrop::kFileRelease},
        {"the inactive scene stops a file", true,
         [this] { model.setScenePhase(ScenePhase::inactive); }, {false}, 0.1},
        {"the inactive scene lets a photo play, and answers false at its end", false,
         [this] { model.setScenePhase(ScenePhase::inactive); }, {false},
         BottomDrop::kPhotoRelease + 1.0 / 30},
        {"the background", false, [this] { model.setScenePhase(ScenePhase::background); },
         {false}, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answers.clear();
        // Earlier cases leave the tab unready or the scene inactive, which would spoil the next
        // release.
        model.setTabReady(true);
        model.setScenePhase(ScenePhase::active);
        const double start = now();
        releaseBottom(c.isFile);
        scheduler.advance(0.1);
        c.during();
        // Steps of 0.1 ms find the moment of the answer to within the 0.2 ms tolerance below. The
        // 5 s limit turns a missing answer into a failed comparison instead of an endless loop.
        while (answers.size() < c.answers.size() && now() < start + 5) {
            scheduler.advance(1e-4);
        }
        EXPECT_EQ(answers, c.answers);
        EXPECT_NEAR(now() - start, c.answeredAfter, 2e-4);
        // Runs on past the answer so that a late second one would show up in the list.
        scheduler.advance(BottomDrop::kEmbersLifetime);
        EXPECT_EQ(answers, c.answers) << "never answered twice";
    }
    answers.clear();
    controls.releaseBottom(QPointF(300, 700), false, [this](bool played) { answers.push_back(played); });
    // The scheduler has not moved since the call, so the refusal must come before releaseBottom
    // returns.
    EXPECT_EQ(answers, std::vector<bool>{false}) << "refused at once without a run";
}

TEST_F(SurfaceReactionsTest, TheBackgroundClearsTheEdgeUnlessASendOnlyWaits) {
    // Puts the clipboard, an arrival and a side drag on the surface together, so that one phase
    // change has to clear them all.
    link.clipboardVisible = true;
    controls.trackClipboardPlaceholder(0.5);
    controls.beginArrival(now());
    controls.track(xFor(0.5));
    const int stops = haptics.stops;
    model.setScenePhase(ScenePhase::inactive);
    EXPECT_GT(haptics.stops, stops);
    EXPECT_TRUE(model.side().playback()) << "inactive keeps the side run";

    model.setScenePhase(ScenePhase::background);
    // No time has passed since the phase change: the runs are gone at once rather than fading out.
    EXPECT_FALSE(model.side().playback());
    EXPECT_FALSE(model.side().sideDragPull());
    EXPECT_FALSE(model.incoming().run());
    EXPECT_FALSE(model.incoming().confirmation());
    EXPECT_FALSE(model.clipboard().playback());
    EXPECT_TRUE(called("prepared"));
    // Being the last call matters: a pull sent after it would leave the peer with a stale one.
    EXPECT_EQ(link.calls.back(), "pull none");

    // A send that only waits for its link keeps its edge.
    model.setScenePhase(ScenePhase::active);
    // The link must be down before the job is queued, or the send would start instead of staying
    // in Waiting.
    queueLink.setStatus(link::Status::Disconnected);
    enqueueQuietJob();
    // Advancing by zero runs the tasks already due without moving the clock.
    scheduler.advance(0);
    ASSERT_EQ(queue->phase(), outgoing::PhoneOutgoingTransfer::Phase::Waiting);
    ASSERT_TRUE(model.side().playback());
    model.setScenePhase(ScenePhase::background);
    EXPECT_TRUE(model.side().playback());
}

TEST_F(SurfaceReactionsTest, ReturningToTheForegroundReopensAQueuedSendsEdgeFromPullZero) {
    enqueueQuietJob();
    scheduler.advance(0.1);
    ASSERT_EQ(queue->phase(), outgoing::PhoneOutgoingTransfer::Phase::Sending);
    model.setScenePhase(ScenePhase::background);
    ASSERT_FALSE(model.side().playback());
    // Moves the clock while in the background, so the start time checked below can't be that of
    // the old run.
    scheduler.advance(0.1);
    model.setScenePhase(ScenePhase::active);
    ASSERT_TRUE(model.side().playback());
    EXPECT_EQ(model.side().playback()->startedAt, now());
    EXPECT_EQ(model.side().playback()->pull.position, 0);
    // The position starts at 0 while the target is already the held pull, so the edge opens again
    // by moving there instead of jumping.
    EXPECT_NEAR(model.side().playback()->pull.target, SideSend::kHeldPull, 1e-9);
    EXPECT_EQ(haptics.warmUps, 2) << "once when shown, once on the return";
}

TEST_F(SurfaceReactionsTest, TheTryOutsStageOpensHoldsOrFadesItsRun) {
    link.trial = link::PhoneTrial{};
    model.phoneTrialChanged();
    ASSERT_TRUE(model.trial().run());
    EXPECT_EQ(model.trial().run()->direction, TavrinDirection::entrance);
    EXPECT_NEAR(model.trial().run()->pull.target, TrialDrags::kRestingPull, 1e-9) << "ready: an inviting glow";

    // The stage is changed in place on the fake; the model learns of it from the call that
    // follows.
    link.trial->stage = Stage::Returned;
    model.phoneTrialChanged();
    EXPECT_EQ(model.trial().run()->direction, TavrinDirection::exit);
    EXPECT_NEAR(model.trial().run()->pull.target, TrialDrags::kHeldPull, 1e-9);
    EXPECT_EQ(sink.played, std::vector<std::string>{"success"});

    link.trial->stage = Stage::Ready;
    link.trial->cubePairing = true;
    model.phoneTrialChanged();
    EXPECT_TRUE(model.trial().run()->isFading()) << "a cube pairing ready to go shows no glow";
    // The peer's pull revives the fading run and turns it to exit, though the stage is still
    // Ready.
    link.peerTrialPull = 0.6;
    model.trialPullChanged();
    EXPECT_EQ(model.trial().run()->direction, TavrinDirection::exit) << "the peer's cube comes out";
    EXPECT_FALSE(model.trial().run()->isFading());
    link.trial.reset();
    model.phoneTrialChanged();
    EXPECT_TRUE(model.trial().run()->isFading());
}

TEST_F(SurfaceReactionsTest, TheTryOutDragShowsAtLeastTheRestingPullAndMirrorsTheCube) {
    // The frame's left side is at x = 100. A centre at 318 puts the cube's left side at 318 − 218
    // = 100, just touching, so the pull is 0.
    const double cubeWidth = 436;
    // The cube's centre half a cube width from the left side: it has not passed the edge.
    EXPECT_EQ(controls.trackTrial(QPointF(318, 450), cubeWidth), 0);
    EXPECT_EQ(link.calls.back(), "trial " + FakeSurfaceLink::text(TrialDrags::kRestingPull));
    // One point further left, the pull is 1 − (317 − 114) / 204 = 1/204. The caller gets this raw
    // value while the link gets the resting pull as a floor; 1/436 is the part of the cube's width
    // past the edge.
    EXPECT_NEAR(controls.trackTrial(QPointF(317, 450), cubeWidth), 1.0 / 204, 1e-9) << "the raw pull";
    EXPECT_EQ(link.calls.back(), "trial " + FakeSurfaceLink::text(TrialDrags::kRestingPull) + " at " +
                                     FakeSurfaceLink::text(0.5) + "/" + FakeSurfaceLink::text(1.0 / 436));

    // The try-out measures on the frame's width: ramp = min(0.58 × 400, 218) − 14 = 204.
    const double pull = controls.trackTrial(QPointF(100 + 14 + 0.2 * 204, 450), cubeWidth);
    EXPECT_NEAR(pull, 0.8, 1e-9);
    EXPECT_TRUE(model.trial().trialTracking());
    const int stops = haptics.stops;
    // These two positions give pulls of 0.1 and 0.05. Both lie below the threshold, so only the
    // first is a crossing.
    controls.trackTrial(QPointF(100 + 14 + 0.9 * 204, 450), cubeWidth);
    controls.trackTrial(QPointF(100 + 14 + 0.95 * 204, 450), cubeWidth);
    EXPECT_EQ(haptics.stops, stops + 1) << "crossing back below 0.32 stops the haptics once";
    EXPECT_NEAR(model.trial().run()->pull.target, TrialDrags::kRestingPull, 1e-9);

    link.trial = link::PhoneTrial{};
    controls.endTrialDrag(true);
    EXPECT_EQ(model.feedback().dropImpact.count(), 1);
    EXPECT_FALSE(model.trial().run()->isFading()) << "a trial still ready leaves the run alone";
    link.trial->stage = Stage::Sending;
    // In Sending the same call holds the pull and fades the run over the sent duration, where
    // Ready left it untouched.
    controls.endTrialDrag(true);
    EXPECT_NEAR(model.trial().run()->pull.target, TrialDrags::kHeldPull, 1e-9);
    EXPECT_EQ(model.trial().run()->fade->duration, TrialDrags::kSentFade);
}

TEST_F(SurfaceReactionsTest, AnInvitationDragBelowTheDeadBandEndsWithoutADropAndFades) {
    controls.trackInvitationDrag(0.5, true, true);
    EXPECT_EQ(model.trial().invitationDropReady(), true);
    EXPECT_EQ(model.trial().run()->direction, TavrinDirection::exit);
    const int stops = haptics.stops;
    // Tracking below the dead band already ends the drag: it stops the haptics and starts the
    // fade, but counts no drop. The explicit end further down is what counts one.
    controls.trackInvitationDrag(0.05, true, true);
    EXPECT_FALSE(model.trial().invitationDropReady());
    EXPECT_EQ(haptics.stops, stops + 1);
    EXPECT_EQ(model.feedback().dropImpact.count(), 0);
    EXPECT_EQ(model.trial().run()->fade->duration, Playback::kFadeDuration);
    controls.endInvitationDrag(true);
    EXPECT_EQ(model.feedback().dropImpact.count(), 1);
}

} // namespace
} // namespace tavrin::surface
