/*
 * Drives a scroll view with presses, moves, releases, wheel steps and direct sets of the offset,
 * then checks where the content rests and which callbacks were heard, in what order. The stage
 * brings the view, a recorder of the callbacks and a scheduler; run() lets a number of seconds
 * pass, and glides and animations advance during it. Taking the recorder's log also empties it, so
 * a comparison covers what happened since the last take. Expected offsets after a drag are the
 * finger's travel less the 10 points of hysteresis.
 */
#include "CollectionFixture.h"

#include <gtest/gtest.h>

namespace tavrin::ui::collection::testing {
namespace {

// 40 rows: content 4078 points high in a 500-point viewport, so offsets rest within 0...3578.
constexpr int kRows = 40;
constexpr double kBottom = 3578;

// A stage of kRows rows whose log holds only the scrolling callbacks.
struct ScrollStage : Stage {
    // Whatever building the stage has logged is thrown away here, so that a test's first take()
    // holds nothing but the effects of its own steps.
    explicit ScrollStage(int rows = kRows) : Stage(rows) {
        recorder.logDisplay = false;
        recorder.take();
    }
};

// Follows one gesture through its whole life: touch, drag, release, glide and rest. The stages
// build on each other, so a step changed early on shifts the numbers expected later.
TEST(ScrollView, ATouchTracksADragScrollsPastTheHysteresisAndAFlingGlidesToItsTarget) {
    ScrollStage stage;
    stage.press(100, 400);
    EXPECT_TRUE(stage.view.isTracking());
    // 5 points from the press is still within the hysteresis: the touch is tracked, but no drag
    // has begun and the content stays put.
    stage.move(100, 395);
    EXPECT_FALSE(stage.view.isDragging());
    EXPECT_EQ(stage.view.contentOffset().y(), 0);

    // 12 points from the press, so 2 beyond the hysteresis.
    stage.move(100, 388);
    EXPECT_TRUE(stage.view.isDragging());
    // The content follows the finger from where it passed the hysteresis, 10 points from the press.
    EXPECT_EQ(stage.view.contentOffset().y(), 2);
    stage.run(0.005);
    stage.move(100, 368);
    EXPECT_EQ(stage.view.contentOffset().y(), 22);
    // 26 steps of 10 points at an even pace. The move before them covered 20 points in the same 5
    // ms, twice the speed, and must no longer weigh on the velocity when the finger lifts.
    for (double y = 358; y >= 108; y -= 10) {
        stage.run(0.005);
        stage.move(100, y);
    }
    stage.release(100, 108);
    EXPECT_EQ(stage.recorder.take(), (Log{"willBeginDragging", "willEndDragging", "didEndDragging decelerate",
                                          "willBeginDecelerating"}));
    EXPECT_FALSE(stage.view.isTracking());
    EXPECT_FALSE(stage.view.isDragging());
    EXPECT_TRUE(stage.view.isDecelerating());
    // 10 points each 5 ms is 2000 points a second, toward larger offsets.
    EXPECT_NEAR(stage.recorder.heardVelocity.y(), 2000, 1);
    // At the release the finger has travelled 400 - 108 = 292 points, which leaves the offset at
    // 282. A speed that decays exponentially at rate k covers v / k more before it dies out, here
    // 2000 / kDecayRate.
    EXPECT_NEAR(stage.recorder.heardTarget.y(), 282 + 2000 / ScrollMotion::kDecayRate, 1);

    const int scrolls = stage.recorder.scrolls;
    stage.run(0.5);
    // One scroll per display frame.
    EXPECT_NEAR(stage.recorder.scrolls - scrolls, 30, 1);
    EXPECT_TRUE(stage.view.isDecelerating());
    stage.run(5);
    EXPECT_EQ(stage.recorder.take(), (Log{"didEndDecelerating"}));
    EXPECT_FALSE(stage.view.isDecelerating());
    // The comparison is exact: the glide has to land on the very target the delegate was told, not
    // merely close to it.
    EXPECT_EQ(stage.view.contentOffset().y(), stage.recorder.heardTarget.y());
}

TEST(ScrollView, TheDelegateMayMoveTheGlidesTarget) {
    ScrollStage stage;
    // The recorder answers the end of the drag with this target in place of the one the fling
    // would reach.
    stage.recorder.retarget = QPointF(0, 612);
    stage.fling(400, 200);
    stage.run(5);
    EXPECT_EQ(stage.view.contentOffset().y(), 612);
}

TEST(ScrollView, ASlowReleaseDoesNotGlide) {
    ScrollStage stage;
    stage.press(100, 400);
    stage.move(100, 300);
    // The finger rests for 0.2 seconds before it lifts, so the speed of the move before it has
    // died away. Without this pause the release could count as a fling.
    stage.run(0.2);
    stage.release(100, 300);
    EXPECT_EQ(stage.recorder.take(), (Log{"willBeginDragging", "willEndDragging", "didEndDragging"}));
    EXPECT_FALSE(stage.view.isDecelerating());
    // 100 points of travel less the 10 of hysteresis.
    EXPECT_EQ(stage.view.contentOffset().y(), 90);
}

// Each way a glide can be stopped, and the one report of its end.
TEST(ScrollView, AGlideStopsAtOnceAndReportsItsEndOnce) {
    struct Case {
        const char* name;
        std::function<void(Stage&)> stop;
        bool tracking;
    };
    // The first case sets the offset the view already has, which moves nothing and yet has to end
    // the glide.
    const std::vector<Case> cases = {
        {"set without animation", [](Stage& s) { s.view.setContentOffset(s.view.contentOffset()); }, false},
        {"set with animation", [](Stage& s) { s.view.setContentOffset({0, 0}, true); }, false},
        {"a touch", [](Stage& s) { s.press(50, 50); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScrollStage stage;
        stage.fling(400, 200);
        stage.run(0.1);
        // Drops the callbacks of the fling itself, so that the end of the glide is the first entry
        // after the stop.
        stage.recorder.take();
        const double offset = stage.view.contentOffset().y();
        c.stop(stage);
        EXPECT_FALSE(stage.view.isDecelerating());
        EXPECT_EQ(stage.view.isTracking(), c.tracking);
        EXPECT_EQ(stage.recorder.take().front(), "didEndDecelerating");
        // A finger held still keeps the content where it caught it. The animated set goes on
        // moving towards 0, so the offset is compared for the touch alone.
        if (c.tracking) {
            stage.run(1);
            EXPECT_EQ(stage.view.contentOffset().y(), offset);
        }
    }
}

// A set is reported when it changes the offset: 0 to 0 and 300 to 300 stay silent, while 0 to 300
// and 300 to -40 are heard.
TEST(ScrollView, EveryProgrammaticChangeOfOffsetIsReportedAndNoOtherSet) {
    ScrollStage stage;
    stage.recorder.logScrolls = true;
    stage.view.setContentOffset({0, 0});
    stage.view.setContentOffset({0, 300});
    stage.view.setContentOffset({0, 300});
    stage.view.setContentOffset({0, -40});
    // Programmatic offsets are not held to the scrolling range.
    EXPECT_EQ(stage.recorder.take(), (Log{"didScroll 300", "didScroll -40"}));
}

TEST(ScrollView, AnAnimatedSetScrollsFrameByFrameAndReportsItsEnd) {
    ScrollStage stage;
    stage.view.setContentOffset({0, 900}, true);
    EXPECT_TRUE(stage.view.isScrollAnimating());
    // An animated set and a glide are separate states: the one is running here while the other
    // stays false.
    EXPECT_FALSE(stage.view.isDecelerating());
    // Half of the 0.3 seconds the animation lasts. The bounds are wide, 300 to 600 around the
    // middle of 450, so that they hold for more than one easing curve.
    stage.run(0.15);
    const double halfway = stage.view.contentOffset().y();
    EXPECT_GT(halfway, 300);
    EXPECT_LT(halfway, 600);
    stage.run(0.2);
    EXPECT_EQ(stage.view.contentOffset().y(), 900);
    EXPECT_FALSE(stage.view.isScrollAnimating());
    EXPECT_EQ(stage.recorder.take(), (Log{"didEndScrollingAnimation"}));
    // 0.3 seconds at 60 frames a second make 18 scrolls, give or take 2 for the frames at either
    // end.
    EXPECT_NEAR(stage.recorder.scrolls, 0.3 * 60, 2);

    // An animated set to where the view already is does nothing at all.
    stage.view.setContentOffset({0, 900}, true);
    EXPECT_FALSE(stage.view.isScrollAnimating());
    stage.run(1);
    EXPECT_TRUE(stage.recorder.take().empty());
}

// The log has to hold exactly one entry although the stage runs on for a second after the cut,
// long enough for the animation's own end to have come and reported again.
TEST(ScrollView, AnAnimatedSetCutShortStillReportsItsEndOnce) {
    const std::vector<std::pair<const char*, std::function<void(Stage&)>>> cuts = {
        {"a touch", [](Stage& s) { s.press(50, 50); }},
        {"a set", [](Stage& s) { s.view.setContentOffset({0, 10}); }},
    };
    for (const auto& [name, cut] : cuts) {
        SCOPED_TRACE(name);
        ScrollStage stage;
        stage.view.setContentOffset({0, 900}, true);
        stage.run(0.1);
        cut(stage);
        stage.run(1);
        EXPECT_EQ(stage.recorder.take(), (Log{"didEndScrollingAnimation"}));
        // Neither cut lets the content reach the target: the touch holds it on the way, and the
        // set puts it at 10.
        EXPECT_LT(stage.view.contentOffset().y(), 900);
    }
}

// With a top inset of 50 the content rests at -50 instead of 0, and that is the edge the drag has
// to cross and the spring has to return to.
TEST(ScrollView, ADragBeyondAnEdgeFollowsLessAndSpringsBackOntoIt) {
    ScrollStage stage;
    stage.view.setContentInset({50, 0, 30, 0});
    stage.view.setContentOffset({0, -50});
    stage.press(100, 100);
    // The first move passes the hysteresis and begins the drag, so the second pulls by its full
    // 100 points.
    stage.move(100, 120);
    stage.move(100, 220);
    // 100 points beyond the top edge show as less.
    const double offset = stage.view.contentOffset().y();
    EXPECT_LT(offset, -50);
    EXPECT_GT(offset, -150);
    // The finger pauses so that it lifts without speed. The motion that follows comes from lying
    // beyond the edge, and it is still reported as a deceleration.
    stage.run(0.2);
    stage.release(100, 220);
    EXPECT_TRUE(stage.view.isDecelerating());
    stage.run(2);
    EXPECT_EQ(stage.view.contentOffset().y(), -50);
    EXPECT_EQ(stage.recorder.take(), (Log{"willBeginDragging", "willEndDragging", "didEndDragging decelerate",
                                          "willBeginDecelerating", "didEndDecelerating"}));
    // The bottom edge leaves room for the bottom inset.
    EXPECT_EQ(stage.view.maximumOffsetY(), kBottom + 30);
}

TEST(ScrollView, AFlingPastTheEndBouncesOnlyWhenTheViewBounces) {
    for (const bool bounces : {true, false}) {
        SCOPED_TRACE(bounces);
        ScrollStage stage;
        stage.view.setBounces(bounces);
        // Starts 300 points short of the end, near enough for the fling to run past it.
        stage.view.setContentOffset({0, kBottom - 300});
        stage.fling(400, 200);
        double farthest = 0;
        // 300 frames are 5 seconds. The offset is sampled after each one because a bounce passes
        // the edge and returns, and the final offset alone would not show it.
        for (int frame = 0; frame < 300; ++frame) {
            stage.run(1.0 / 60);
            farthest = std::max(farthest, stage.view.contentOffset().y());
        }
        // With bouncing on, the content must have been beyond the edge at some frame; with it off,
        // at none. Both end exactly on the edge.
        EXPECT_EQ(farthest > kBottom, bounces);
        EXPECT_EQ(stage.view.contentOffset().y(), kBottom);
        EXPECT_FALSE(stage.view.isDecelerating());
    }
}

TEST(ScrollView, TheViewsOwnPanCanBeTurnedOffAlsoInTheMiddleOfADrag) {
    ScrollStage stage;
    stage.view.setPanEnabled(false);
    stage.press(100, 400);
    stage.move(100, 300);
    // Turning the pan off stops the dragging, not the tracking: the view still knows that a finger
    // is down.
    EXPECT_TRUE(stage.view.isTracking());
    EXPECT_FALSE(stage.view.isDragging());
    stage.release(100, 300);
    EXPECT_EQ(stage.view.contentOffset().y(), 0);

    stage.view.setPanEnabled(true);
    stage.press(100, 400);
    stage.move(100, 300);
    // Turned off with the finger down, the pan ends its drag at once and without a glide. The move
    // to 200 that follows is ignored, so the offset stays at the 90 reached before.
    stage.view.setPanEnabled(false);
    EXPECT_FALSE(stage.view.isDragging());
    stage.move(100, 200);
    stage.release(100, 200);
    EXPECT_EQ(stage.view.contentOffset().y(), 90);
    EXPECT_EQ(stage.recorder.take(), (Log{"willBeginDragging", "willEndDragging", "didEndDragging"}));

    // The next drag scrolls again once the pan is back.
    stage.view.setPanEnabled(true);
    stage.press(100, 400);
    stage.move(100, 300);
    EXPECT_TRUE(stage.view.isDragging());
}

TEST(ScrollView, ContentThatFitsDragsOnlyWhenItAlwaysBounces) {
    for (const bool always : {false, true}) {
        SCOPED_TRACE(always);
        // Three rows are shorter than the viewport, so there is nothing to scroll to and the
        // bounce setting alone decides whether a drag begins.
        ScrollStage stage(3);
        stage.view.setAlwaysBounceVertical(always);
        stage.press(100, 100);
        stage.move(100, 200);
        EXPECT_EQ(stage.view.isDragging(), always);
        stage.release(100, 200);
        // Time for a content pulled off its edge to spring back to 0.
        stage.run(2);
        EXPECT_EQ(stage.view.contentOffset().y(), 0);
    }
}

TEST(ScrollView, ScrollingToTheTopAsksTheDelegateAndReportsWhenThere) {
    ScrollStage stage;
    stage.view.setContentInset({50, 0, 0, 0});
    stage.view.setContentOffset({0, 2000});
    // The delegate and the view's own setting each have a veto. They are tried one at a time, with
    // the other allowing, and a refusal starts no animation.
    stage.recorder.allowsScrollToTop = false;
    EXPECT_FALSE(stage.view.scrollToTop());
    stage.view.setScrollsToTop(false);
    stage.recorder.allowsScrollToTop = true;
    EXPECT_FALSE(stage.view.scrollToTop());
    EXPECT_FALSE(stage.view.isScrollAnimating());

    stage.view.setScrollsToTop(true);
    EXPECT_TRUE(stage.view.scrollToTop());
    stage.run(1);
    // The top is the offset that leaves room for the inset of 50, not 0.
    EXPECT_EQ(stage.view.contentOffset().y(), -50);
    EXPECT_EQ(stage.recorder.take(), (Log{"didEndScrollingAnimation", "didScrollToTop"}));
}

TEST(ScrollView, ASecondFingerNeitherStartsNorEndsTracking) {
    ScrollStage stage;
    // The last argument tells the fingers apart. Tracking belongs to the one that came first, so
    // the second may come and go without ending it.
    stage.press(100, 400, 0);
    stage.press(200, 400, 1);
    stage.release(200, 400, 1);
    EXPECT_TRUE(stage.view.isTracking());
    stage.release(100, 400, 0);
    EXPECT_FALSE(stage.view.isTracking());
}

TEST(ScrollView, TheIndicatorShowsWhileScrollingAndForAMomentAfterAFlash) {
    ScrollStage stage;
    const double now = stage.scheduler.now();
    EXPECT_FALSE(stage.view.scrollIndicatorShown(now));
    stage.view.flashScrollIndicators();
    EXPECT_EQ(stage.view.scrollIndicatorFlashes(), 1);
    // The question takes a time, so the moments after the flash can be asked about without running
    // the stage: shown at half a second, gone at one.
    EXPECT_TRUE(stage.view.scrollIndicatorShown(now + 0.5));
    EXPECT_FALSE(stage.view.scrollIndicatorShown(now + 1));
    stage.view.setShowsVerticalScrollIndicator(false);
    EXPECT_FALSE(stage.view.scrollIndicatorShown(now));
}

TEST(ScrollView, ADragGoesOnFromWhereAnUpdateMovedTheContent) {
    ScrollStage stage;
    stage.press(100, 400);
    stage.move(100, 300);
    EXPECT_EQ(stage.view.contentOffset().y(), 90);
    // The layout asks for another offset when the items change under the finger.
    stage.layout().pinned = QPointF(0, 700);
    stage.source.apply(Stage::numbered(kRows + 3), false);
    EXPECT_EQ(stage.view.contentOffset().y(), 700);
    // The pin is lifted before the next move, so that the offset after it comes from the drag.
    stage.layout().pinned.reset();
    stage.move(100, 290);
    // Ten points more from 700. Counted from the press instead, the drag would have thrown the
    // content back to 400 - 290 - 10 = 100.
    EXPECT_EQ(stage.view.contentOffset().y(), 710);
}

TEST(ScrollView, WheelStepsGlideQuicklyAndAddUpWithinTheRange) {
    ScrollStage stage;
    stage.view.scrollBy(100);
    EXPECT_TRUE(stage.view.isDecelerating());
    // The second step arrives while the first still glides. It adds to the first one's target, 100
    // + 100 = 200; added to the offset passed at that moment it would fall short.
    stage.run(0.1);
    stage.view.scrollBy(100);
    stage.run(ScrollMotion::kStepDuration + 0.05);
    EXPECT_EQ(stage.view.contentOffset().y(), 200);
    EXPECT_EQ(stage.recorder.take(), (Log{"willBeginDecelerating", "didEndDecelerating", "willBeginDecelerating",
                                          "didEndDecelerating"}));
    // More than the 200 points there are above, so the step is cut to end at 0.
    stage.view.scrollBy(-1000);
    stage.run(1);
    EXPECT_EQ(stage.view.contentOffset().y(), 0);
    // At the edge a step further goes nowhere and reports nothing.
    stage.recorder.take();
    stage.view.scrollBy(-100);
    EXPECT_FALSE(stage.view.isDecelerating());
    EXPECT_TRUE(stage.recorder.take().empty());
}

TEST(ScrollView, WheelStepsDoNothingWhileThePanIsOffADragRunsOrTheContentFits) {
    const std::vector<std::pair<const char*, std::function<void(ScrollStage&)>>> cases = {
        {"pan off", [](ScrollStage& s) { s.view.setPanEnabled(false); }},
        {"dragging", [](ScrollStage& s) {
             s.press(100, 400);
             s.move(100, 380);
         }},
    };
    for (const auto& [name, prepare] : cases) {
        SCOPED_TRACE(name);
        ScrollStage stage;
        prepare(stage);
        // 0 with the pan off, and 10 in the drag: 20 points of travel less the hysteresis. The
        // wheel must leave either as it is.
        const double offset = stage.view.contentOffset().y();
        stage.view.scrollBy(300);
        stage.run(1);
        EXPECT_EQ(stage.view.contentOffset().y(), offset);
        EXPECT_FALSE(stage.view.isDecelerating());
    }
    // Stands apart from the table because it needs a stage with fewer rows.
    ScrollStage fits(3);
    fits.view.scrollBy(300);
    EXPECT_FALSE(fits.view.isDecelerating());
}

// A tap on a moving list only stops it; the view tells its owner's recognizers so.
TEST(ScrollView, ATouchThatStopsScrollingIsMarkedUntilItLifts) {
    struct Case {
        const char* name;
        std::function<void(ScrollStage&)> before;
        bool caught;
    };
    const std::vector<Case> cases = {
        {"at rest", [](ScrollStage&) {}, false},
        {"gliding", [](ScrollStage& s) { s.fling(400, 200); s.run(0.1); }, true},
        {"animating", [](ScrollStage& s) { s.view.setContentOffset({0, 900}, true); s.run(0.1); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScrollStage stage;
        auto& tap = stage.view.gestureSet().add<gestures::TapRecognizer>();
        // The recognizer asks the view before it begins, so a touch that caught moving content
        // does not also count as a tap.
        tap.shouldBegin = [&](const gestures::GestureRecognizer&) { return !stage.view.isTouchCatchingMotion(); };
        int taps = 0;
        tap.onAction = [&](const gestures::GestureRecognizer&) { ++taps; };
        c.before(stage);
        stage.press(100, 300);
        EXPECT_EQ(stage.view.isTouchCatchingMotion(), c.caught);
        stage.release(100, 300);
        // The mark ends with the touch that set it; left standing, it would swallow the next tap
        // too.
        EXPECT_FALSE(stage.view.isTouchCatchingMotion());
        // The case at rest shows that the recognizer does hear taps, which gives the zeros of the
        // other two their meaning.
        EXPECT_EQ(taps, c.caught ? 0 : 1);
    }
}

} // namespace
} // namespace tavrin::ui::collection::testing
