/*
 * Drives a BottomDrop on a manually advanced clock and checks what each release answers, when it
 * does so, and how the run, embers, haptic stops and impact count change with it. Tests set the
 * conditions, pull with track(), release through the fixture's helper and then move time forward.
 * The last test checks the visibility curve by itself, without a clock.
 */
#include "surface/BottomDrop.h"
#include "surface/RecordingFeedbackSink.h"

#include <gtest/gtest.h>
#include <vector>

namespace tavrin::surface {
namespace {

class BottomDropTest : public ::testing::Test {
protected:
    // The embers' task ends, so no task outlives the test.
    ~BottomDropTest() override { scheduler.advance(BottomDrop::kEmbersLifetime); }

    double now() const { return scheduler.clock().mediaTime(); }

    // Releases over an open run; each answer is kept with the time it came.
    void releaseAt(QPointF origin, bool isFile) {
        drop.release(origin, isFile, [this](bool played) { answers.push_back({now(), played}); });
    }

    struct Answer {
        double at;
        bool played;
    };

    // The drop is given the scheduler, feedback and callbacks into this fixture, so what it uses
    // is declared before it. It reads the conditions through a callback, which lets a test change
    // them in the middle of a release.
    ManualScheduler scheduler;
    BottomDrop::Conditions conditions;
    int hapticStops = 0;
    RecordingFeedbackSink sink;
    SurfaceFeedback feedback{sink};
    BottomDrop drop{scheduler, [this] { return conditions; }, [this] { ++hapticStops; }, feedback.dropImpact};
    std::vector<Answer> answers;
};

TEST_F(BottomDropTest, EachReleaseAnswersOnceWhenItPlaysThroughOrIsCutShort) {
    enum class Cut { none, tabSwitch, background };
    struct Case {
        const char* name;
        bool isFile;
        bool reduceMotion;
        Cut cut;
        double answeredAfter;
        bool played;
        bool embers;
    };
    // The photo rows expect their answer this much after the nominal time, for example at 0.38 +
    // 0.033 = 0.413 s; the file rows expect it exactly on time.
    const double frame = 1.0 / 30.0;
    const Case cases[] = {
        {"photo", false, false, Cut::none, 0.38 + frame, true, false},
        {"file", true, false, Cut::none, 1.0, true, true},
        {"photo, reduced motion", false, true, Cut::none, 0.24 + frame, true, false},
        {"file, reduced motion", true, true, Cut::none, 0.24, true, false},
        {"file, tab switch", true, false, Cut::tabSwitch, 0.5, false, true},
        {"file, background", true, false, Cut::background, 1.0, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answers.clear();
        conditions = {};
        conditions.reduceMotion = c.reduceMotion;
        scheduler.advance(10);
        drop.track(0.5);
        const double start = now();
        releaseAt({40, 0}, c.isFile);
        EXPECT_TRUE(answers.empty()) << "an accepted release answers when it ends";
        EXPECT_EQ(drop.embers().has_value(), c.embers);

        if (c.cut != Cut::none) {
            scheduler.advance(0.5);
            // A tab switch is answered within interrupt() itself, at 0.5 s. Going to the
            // background only changes a condition, and the false answer comes at the file's usual
            // end, 1.0 s.
            if (c.cut == Cut::tabSwitch) {
                drop.interrupt();
            } else {
                conditions.sceneActive = false;
            }
        }
        if (c.cut != Cut::tabSwitch) {
            // Stops a microsecond before the expected time, then steps to a microsecond after it,
            // so an answer that is early or late fails.
            scheduler.advanceTo(start + c.answeredAfter - 1e-6);
            EXPECT_TRUE(answers.empty());
            scheduler.advance(2e-6);
        }
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_NEAR(answers[0].at, start + c.answeredAfter, 2e-6);
        EXPECT_EQ(answers[0].played, c.played);
        EXPECT_FALSE(drop.run().playback) << "the bottom clears with its release";
        // Ten more seconds would reveal a second answer, and they outlast the embers.
        scheduler.advance(10);
        EXPECT_EQ(answers.size(), 1u);
        EXPECT_FALSE(drop.embers()) << "embers go 7.7 s after they started";
    }
    // One impact for each of the six accepted releases, including the two that were cut short.
    EXPECT_EQ(feedback.dropImpact.count(), 6);
}

TEST_F(BottomDropTest, RefusedReleasesAnswerFalseAtOnce) {
    releaseAt({}, false);
    ASSERT_EQ(answers.size(), 1u) << "no bottom run";
    EXPECT_FALSE(answers[0].played);

    // With a run open, the next two refusals can only come from the inactive scene and the unready
    // tab. Each condition is restored before the next is tried.
    drop.track(0.5);
    conditions.sceneActive = false;
    releaseAt({}, false);
    conditions.sceneActive = true;
    conditions.tabReady = false;
    releaseAt({}, false);
    conditions.tabReady = true;
    EXPECT_EQ(answers.size(), 3u);

    // The file release is accepted and stays unanswered for now, so the fourth answer belongs to
    // the photo released after it.
    releaseAt({}, true);
    releaseAt({}, false);
    ASSERT_EQ(answers.size(), 4u) << "a second release while one plays";
    EXPECT_FALSE(answers[3].played);
    scheduler.advance(1);
    ASSERT_EQ(answers.size(), 5u);
    EXPECT_TRUE(answers[4].played) << "the playing release still answers for itself";
    // Of the five releases only the accepted one made an impact.
    EXPECT_EQ(feedback.dropImpact.count(), 1);
}

TEST_F(BottomDropTest, ThePullOpensFadesAndReopensTheRun) {
    drop.track(0.5);
    ASSERT_TRUE(drop.run().playback);
    const double opened = drop.run().playback->startedAt;

    scheduler.advance(0.1);
    drop.track(0.06);
    ASSERT_TRUE(drop.run().playback->isFading()) << "the dead band fades the run";
    EXPECT_EQ(hapticStops, 1);
    // Short enough that the fading run is still there when the pull returns.
    scheduler.advance(0.2);
    drop.track(0.5);
    ASSERT_TRUE(drop.run().playback);
    EXPECT_FALSE(drop.run().playback->isFading());
    EXPECT_GT(drop.run().playback->startedAt, opened) << "a fading run is replaced, not revived";

    // The first call starts the fade and stops the haptics; the second, now with a file held,
    // finds the run fading and adds no stop.
    drop.track(std::nullopt);
    conditions.fileHeld = true;
    drop.track(std::nullopt);
    EXPECT_EQ(hapticStops, 2) << "an already fading run is left alone";
    scheduler.advance(0.56);
    EXPECT_FALSE(drop.run().playback) << "cleared when its fade ends";

    // The earlier run has been cleared, so this opens a fresh one for the release to use.
    drop.track(0.5);
    releaseAt({}, false);
    drop.track(std::nullopt);
    EXPECT_FALSE(drop.run().playback->isFading()) << "the pull is ignored while a release plays";
}

TEST(BottomReleaseVisibility, FilesHoldLongerThanPhotos) {
    const BottomRelease file{10, {}, 1.0, true, {}};
    const BottomRelease photo{10, {}, 0.38, false, {}};
    struct Case {
        const BottomRelease& release;
        double after;
        float visibility;
    };
    // The file holds full visibility until 0.58 s and is at half by 0.79, midway to its end at
    // 1.0. The photo fades over the last 77% of 0.38 s: it starts at 0.0874 and reaches half at
    // about 0.234.
    const Case cases[] = {
        {file, 0, 1}, {file, 0.58, 1}, {file, 0.79, 0.5F}, {file, 1.0, 0},
        {photo, 0, 1}, {photo, 0.0874, 1}, {photo, 0.38, 0}, {photo, 0.38 - 0.77 * 0.38 / 2, 0.5F},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(releaseVisibility(c.release, 10 + c.after), c.visibility, 1e-3)
            << (c.release.isFile ? "file" : "photo") << " after " << c.after;
    }
}

} // namespace
} // namespace tavrin::surface
