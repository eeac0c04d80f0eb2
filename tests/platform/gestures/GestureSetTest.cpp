/*
 * Plays timed touches into a GestureSet and compares what its recognizers report. For the table of
 * cases, run() builds a fresh set from a Setup, lets the recognizers' callbacks write to a text
 * log, plays the steps and returns the log for comparison. The other tests call handle(),
 * timePassed() and cancelAll() directly and look at velocities, offered touches, states and
 * deadlines. They pass time in as plain seconds, so nothing there has to wait for a real hold to
 * elapse.
 */
#include "platform/gestures/GestureSet.h"
#include "platform/gestures/Recognizers.h"
#include "support/GestureSteps.h"

#include <QString>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace tavrin::gestures {
namespace {

// The defaults give a hold and a tap that accept a touch anywhere, and no pan; a case names just
// the fields it changes. lowest() is the most negative double, so the default x limit turns no
// finite position away, whereas min() would be a tiny positive number and refuse x = 0.
struct Setup {
    bool withPan = false;
    bool canHold = true;
    bool canTap = true;
    // The pan begins only when its velocity is more vertical than horizontal.
    bool verticalPanOnly = false;
    // The tap takes touches only from this x on (so a finger left of it is the hold's alone).
    double tapFromX = std::numeric_limits<double>::lowest();
    // A second tap that runs together with the hold and takes touches only while the hold is active, as
    // the grids' tap that adds to a held stack.
    bool withStackTap = false;
};

// expected is the complete log in order, so an extra callback fails a case just as a missing one
// does. An empty Log states that no action ran.
struct Case {
    const char* name;
    Setup setup;
    std::vector<GestureStep> steps;
    std::vector<std::string> expected;
};

// Whole numbers keep the log readable, but 9.9 and 10 print alike. The pan case therefore tells an
// early start by an additional "pan changed" line, not by the position in "pan began".
std::string point(QPointF p) {
    return "(" + std::to_string(std::lround(p.x())) + "," + std::to_string(std::lround(p.y())) + ")";
}

// A press-and-hold surface as the grids have it: a long press of 0.145 s within 11 points, a tap that
// waits for the hold to fail, and optionally a pan of 10 points.
std::vector<std::string> run(const Case& c) {
    GestureSet set;
    std::vector<std::string> log;
    // The tap comes first, so it sees the lift before the hold fails and has to wait.
    auto& tap = set.add<TapRecognizer>();
    // tap is still used through its reference after this and later add calls, so the set has to
    // keep its recognizers at stable addresses.
    auto& hold = set.add<LongPressRecognizer>(0.145, 11);
    // For a lift at 0.1 s the hold is short of its 0.145 s and fails, and then the tap may end. If
    // the hold begins first, the waiting tap fails instead.
    set.requireToFail(tap, hold);
    hold.shouldReceive = [&](QPointF) { return c.setup.canHold; };
    // With tapFromX = 100 a finger at x = 0 belongs to the hold alone, while one at x = 200 can
    // tap. That is how a case gets a tap and the hold it waits for under different fingers.
    tap.shouldReceive = [&](QPointF at) { return c.setup.canTap && at.x() >= c.setup.tapFromX; };
    hold.onAction = [&](const GestureRecognizer& r) {
        log.push_back(std::string("hold ") + gestureStateName(r.state()) + " " + point(r.location()));
    };
    tap.onAction = [&](const GestureRecognizer& r) {
        // The tap logs the hold's state instead of its own position: "hold failed" shows that the
        // wait was resolved, "hold possible" that the hold never took the touch and there was
        // nothing to wait for.
        log.push_back(std::string("tap ") + gestureStateName(r.state()) + " (hold " +
                      gestureStateName(hold.state()) + ")");
    };
    if (c.setup.withStackTap) {
        auto& stackTap = set.add<TapRecognizer>();
        // A running hold otherwise shuts out taps by other fingers, as the case of a finger that
        // went down during a hold shows. This pairing lets the stack tap end while the hold goes
        // on.
        set.allowSimultaneous(stackTap, hold);
        stackTap.shouldReceive = [&](QPointF) {
            // Began and Changed are the states of a hold in progress. The touch that starts the
            // hold arrives while the hold is still Possible, so the stack tap refuses it and takes
            // later fingers.
            return hold.state() == GestureState::Began || hold.state() == GestureState::Changed;
        };
        stackTap.onAction = [&](const GestureRecognizer& r) {
            log.push_back(std::string("stack tap ") + gestureStateName(r.state()) + " " + point(r.location()));
        };
    }
    if (c.setup.withPan) {
        auto& pan = set.add<PanRecognizer>(10);
        pan.onAction = [&](const GestureRecognizer& r) {
            // The cast holds because this callback is set on the pan alone. The translation counts
            // from touch-down, not from where the pan began: a press at (0,0) that begins at
            // (10,0) and moves on to (25,5) reports (25,5).
            log.push_back(std::string("pan ") + gestureStateName(r.state()) + " " +
                          point(static_cast<const PanRecognizer&>(r).translation()));
        };
        if (c.setup.verticalPanOnly) {
            // The comparison is strict, so a move to (12,12), with equal speeds on both axes, is
            // refused, while (2,12) passes.
            pan.shouldBegin = [](const GestureRecognizer& r) { return std::abs(r.velocity().x()) < std::abs(r.velocity().y()); };
        }
    }
    playSteps(set, c.steps);
    return log;
}

using S = GestureStep;
using Log = std::vector<std::string>;

// A step gives its kind, its time in seconds, a position and, for further fingers, a touch number.
// A deadline that lies between two steps takes effect before the later one: pressed at (100,100)
// and moved at 0.2 s, the hold first begins at (100,100), due at 0.145 s, and then changes to
// (130,90). That move is over 30 points, so the 11-point limit applies just until the hold begins.
// A hold begins where the finger is by then, hence (11,0) after a move of exactly 11 points.
const Case kCases[] = {
    {"a quick tap is a tap once the hold has failed", {}, {{S::Press, 0}, {S::Release, 0.1}}, Log{"tap ended (hold failed)"}},
    {"holding still begins the hold after its duration, then follows the finger",
     {},
     {{S::Press, 0, 100, 100}, {S::Wait, 0.144}, {S::Move, 0.2, 130, 90}, {S::Release, 0.3, 130, 90}},
     Log{"hold began (100,100)", "hold changed (130,90)", "hold ended (130,90)"}},
    {"the hold's duration is exact", {}, {{S::Press, 0}, {S::Wait, 0.145}}, Log{"hold began (0,0)"}},
    {"a hold that lifts after beginning is no tap",
     {},
     {{S::Press, 0}, {S::Release, 0.2}},
     Log{"hold began (0,0)", "hold ended (0,0)"}},
    {"moving exactly the allowable movement keeps the hold",
     {},
     {{S::Press, 0}, {S::Move, 0.05, 11, 0}, {S::Wait, 0.2}},
     Log{"hold began (11,0)"}},
    {"moving farther fails the hold and, past the tap's slop, the tap",
     {},
     {{S::Press, 0}, {S::Move, 0.05, 11.5, 0}, {S::Wait, 0.2}, {S::Release, 0.3, 11.5, 0}},
     Log{}},
    {"a second finger neither starts, moves nor fails the hold",
     {},
     {{S::Press, 0, 5, 5},
      {S::Press, 0.05, 200, 200, 2},
      {S::Move, 0.06, 260, 200, 2},
      {S::Release, 0.07, 260, 200, 2},
      {S::Wait, 0.2}},
     Log{"hold began (5,5)"}},
    {"every tap of other fingers during a hold is recognized, the hold going on",
     {.withStackTap = true},
     {{S::Press, 0, 5, 5},
      {S::Wait, 0.15},
      {S::Press, 0.2, 100, 0, 2},
      {S::Release, 0.25, 100, 0, 2},
      {S::Press, 0.3, 200, 0, 2},
      {S::Release, 0.35, 200, 0, 2},
      {S::Press, 0.4, 300, 0, 3},
      {S::Release, 0.45, 300, 0, 3},
      {S::Move, 0.5, 40, 5},
      {S::Release, 0.6, 40, 5}},
     Log{"hold began (5,5)", "stack tap ended (100,0)", "stack tap ended (200,0)", "stack tap ended (300,0)",
         "hold changed (40,5)", "hold ended (40,5)"}},
    {"a tap lifted while the hold it waits for is possible under another finger is recognized once that "
     "hold fails, and taps again after",
     {.tapFromX = 100},
     {{S::Press, 0, 0, 0},
      {S::Press, 0.02, 200, 0, 2},
      {S::Release, 0.05, 200, 0, 2},
      {S::Move, 0.08, 20, 0},
      {S::Press, 0.1, 200, 0, 2},
      {S::Release, 0.12, 200, 0, 2}},
     Log{"tap ended (hold failed)", "tap ended (hold failed)"}},
    {"a tap waiting for a hold under another finger fails when that hold begins",
     {.tapFromX = 100},
     {{S::Press, 0, 0, 0}, {S::Press, 0.02, 200, 0, 2}, {S::Release, 0.05, 200, 0, 2}, {S::Wait, 0.2},
      {S::Release, 0.3, 0, 0}},
     Log{"hold began (0,0)", "hold ended (0,0)"}},
    {"a finger that went down during a hold is no tap, even when the hold ends first",
     {},
     {{S::Press, 0, 0, 0}, {S::Wait, 0.15}, {S::Press, 0.2, 200, 0, 2}, {S::Release, 0.3, 0, 0},
      {S::Release, 0.35, 200, 0, 2}},
     Log{"hold began (0,0)", "hold ended (0,0)"}},
    {"a cancelled touch cancels the active hold",
     {},
     {{S::Press, 0}, {S::Wait, 0.15}, {S::Cancel, 0.2}, {S::Press, 0.5}, {S::Release, 0.55}},
     Log{"hold began (0,0)", "hold cancelled (0,0)", "tap ended (hold failed)"}},
    {"without the hold taking the touch the tap does not wait for it",
     {.canHold = false},
     {{S::Press, 0}, {S::Wait, 0.5}, {S::Release, 0.6}},
     Log{"tap ended (hold possible)"}},
    {"a refused tap leaves the hold", {.canTap = false}, {{S::Press, 0}, {S::Release, 0.1}, {S::Press, 1}, {S::Wait, 1.2}},
     Log{"hold began (0,0)"}},
    {"a pan begins at its minimum distance and fails the hold and the tap",
     {.withPan = true},
     {{S::Press, 0}, {S::Move, 0.02, 9.9, 0}, {S::Move, 0.03, 10, 0}, {S::Move, 0.04, 25, 5}, {S::Wait, 0.3},
      {S::Release, 0.35, 25, 5}},
     Log{"pan began (10,0)", "pan changed (25,5)", "pan ended (25,5)"}},
    {"a hold that began keeps a pan from beginning",
     {.withPan = true},
     {{S::Press, 0}, {S::Wait, 0.15}, {S::Move, 0.2, 40, 0}, {S::Release, 0.3, 40, 0}},
     Log{"hold began (0,0)", "hold changed (40,0)", "hold ended (40,0)"}},
    {"a diagonal pan is refused by a vertical-only gate",
     {.withPan = true, .verticalPanOnly = true},
     {{S::Press, 0}, {S::Move, 0.01, 6, 6}, {S::Move, 0.02, 12, 12}, {S::Release, 0.05, 12, 12}},
     Log{}},
    {"a mainly vertical pan passes that gate",
     {.withPan = true, .verticalPanOnly = true},
     {{S::Press, 0}, {S::Move, 0.01, 1, 6}, {S::Move, 0.02, 2, 12}, {S::Release, 0.05, 2, 12}},
     Log{"pan began (2,12)", "pan ended (2,12)"}},
    {"events of a touch never seen going down change nothing", {}, {{S::Move, 0, 50, 0}, {S::Release, 0.1}}, Log{}},
};

TEST(GestureSet, EventSequences) {
    for (const Case& c : kCases) {
        EXPECT_EQ(run(c), c.expected) << c.name;
    }
}

TEST(GestureSet, VelocityIsDisplacementOverTimeAndDropsAfterAPause) {
    GestureSet set;
    // A minimum distance of 0 lets the pan begin at touch-down, so the three events below give
    // three callbacks and three velocities.
    auto& pan = set.add<PanRecognizer>(0);
    std::vector<QPointF> velocities;
    pan.onAction = [&](const GestureRecognizer& r) { velocities.push_back(r.velocity()); };
    set.handle({PointerPhase::Pressed, 1, {0, 0}, 0});
    set.handle({PointerPhase::Moved, 1, {10, -20}, 0.02});
    set.handle({PointerPhase::Moved, 1, {10, -20}, 0.5});
    ASSERT_EQ(velocities.size(), 3u);
    EXPECT_EQ(velocities[0], QPointF(0, 0)) << "no movement yet at touch-down";
    // 10 points in 0.02 s are 500 per second, and -20 points are -1000.
    EXPECT_EQ(velocities[1], QPointF(500, -1000));
    // The finger rested for 0.48 s. Averaged since touch-down the result would be (20,-40), so the
    // zero shows that movement before the pause no longer counts.
    EXPECT_EQ(velocities[2], QPointF(0, 0));
}

TEST(GestureSet, ARecognizerIsAskedAboutNewTouchesOnceItsOwnTouchLifted) {
    GestureSet set;
    auto& hold = set.add<LongPressRecognizer>(0.1, 10);
    std::vector<QPointF> asked;
    hold.shouldReceive = [&](QPointF position) {
        asked.push_back(position);
        return true;
    };
    set.handle({PointerPhase::Pressed, 1, {1, 1}, 0});
    // No event arrives when a hold comes due; passing the time is what makes it begin.
    set.timePassed(0.1);
    ASSERT_EQ(hold.state(), GestureState::Began);
    set.handle({PointerPhase::Pressed, 2, {50, 50}, 0.2});
    EXPECT_EQ(asked, (std::vector<QPointF>{{1, 1}})) << "not while it follows touch 1";
    set.handle({PointerPhase::Released, 1, {1, 1}, 0.3});
    EXPECT_EQ(hold.state(), GestureState::Possible) << "its touch is up, though touch 2 is down";
    set.handle({PointerPhase::Pressed, 3, {70, 70}, 0.4});
    EXPECT_EQ(asked, (std::vector<QPointF>{{1, 1}, {70, 70}}));
    // The deadline is the new press plus the duration, 0.4 + 0.1. Touch 2, down since 0.2, was
    // never offered to the hold and has no part in it.
    EXPECT_EQ(set.nextDeadline(), 0.5) << "and it holds again under touch 3";
}

TEST(GestureSet, CancelAllEndsActiveGesturesAndStartsOver) {
    GestureSet set;
    auto& hold = set.add<LongPressRecognizer>(0.1, 10);
    std::vector<GestureState> states;
    hold.onAction = [&](const GestureRecognizer& r) { states.push_back(r.state()); };
    set.handle({PointerPhase::Pressed, 1, {0, 0}, 0});
    set.timePassed(0.1);
    set.cancelAll();
    // Touch 1 lifts after it was cancelled. The release must add no third state, neither an Ended
    // nor a second Cancelled.
    set.handle({PointerPhase::Released, 1, {0, 0}, 0.2});
    EXPECT_EQ(states, (std::vector<GestureState>{GestureState::Began, GestureState::Cancelled}));
    EXPECT_EQ(hold.state(), GestureState::Possible);
    EXPECT_FALSE(set.nextDeadline());
    set.handle({PointerPhase::Pressed, 1, {0, 0}, 1});
    // A number used before the cancel counts as a new touch when pressed again, so the deadline is
    // 1 + 0.1.
    EXPECT_EQ(set.nextDeadline(), 1.1);
}

TEST(GestureSet, CancelAllRecognizesNoTapThatWaitedForAHold) {
    // Either order of adding: the grids add the hold before the tap that waits for it.
    for (const bool holdFirst : {true, false}) {
        GestureSet set;
        // A pointer, because the hold is created in one of two places depending on the order under
        // test.
        LongPressRecognizer* hold = nullptr;
        if (holdFirst) {
            hold = &set.add<LongPressRecognizer>(0.145, 11);
        }
        auto& tap = set.add<TapRecognizer>();
        if (!holdFirst) {
            hold = &set.add<LongPressRecognizer>(0.145, 11);
        }
        set.requireToFail(tap, *hold);
        tap.shouldReceive = [](QPointF at) { return at.x() >= 100; };
        std::vector<GestureState> taps;
        tap.onAction = [&](const GestureRecognizer& r) { taps.push_back(r.state()); };
        // Touch 1 is the hold's alone; touch 2 taps and lifts while that hold is still possible.
        set.handle({PointerPhase::Pressed, 1, {0, 0}, 0});
        set.handle({PointerPhase::Pressed, 2, {200, 0}, 0.02});
        set.handle({PointerPhase::Released, 2, {200, 0}, 0.05});
        ASSERT_TRUE(taps.empty()) << "the tap waits for the hold";
        // Cancelling takes away the hold that the lifted tap waits for. Were that treated like a
        // failed hold, the tap would end here, and whether it did could depend on which recognizer
        // is cancelled first; hence both orders.
        set.cancelAll();
        EXPECT_TRUE(taps.empty()) << (holdFirst ? "hold added first" : "tap added first");
        EXPECT_FALSE(set.nextDeadline());
        set.handle({PointerPhase::Pressed, 3, {200, 0}, 1});
        // Touch 3 reaches both recognizers. Lifted after 0.05 s, it fails the hold and lets the
        // tap end, so the cancel left neither of them stuck.
        set.handle({PointerPhase::Released, 3, {200, 0}, 1.05});
        EXPECT_EQ(taps, std::vector<GestureState>{GestureState::Ended}) << "a new tap after the cancel is recognized";
    }
}

} // namespace
} // namespace tavrin::gestures
