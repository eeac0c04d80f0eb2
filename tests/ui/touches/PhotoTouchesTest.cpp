/*
 * Plays scripted pointer steps into a GestureSet and compares what PhotoTouches::Coordinator calls
 * back. For the table, run builds the actions from a Setup, installs a coordinator, plays the
 * steps and returns a log that the callbacks write as text, so a missing, extra or misplaced call
 * shows up as a difference. Two further tests feed the set by hand, to cover replaced actions and
 * a coordinator destroyed before its set. Times are in seconds and come from the steps, so nothing
 * really waits.
 */
#include "ui/touches/PhotoTouches.h"

#include "support/GestureSteps.h"

#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace tavrin::touches {
namespace {

using gestures::GestureSet;
using gestures::GestureStep;
using gestures::GestureState;
using gestures::PointerPhase;

// The defaults describe a surface with a tap and a hold but no dismiss. Cases name just the fields
// they change, and C++ requires those names in the order of declaration.
struct Setup {
    bool withTap = true;
    bool withDismiss = false;
    bool canHold = true;
    // The starting answer of the tap gate; a Mark step turns it to false later in the case.
    bool canTap = true;
    // The surface sits here in the window.
    QPointF surfaceOrigin;
};

struct Case {
    const char* name;
    Setup setup;
    std::vector<GestureStep> steps;
    // Compared as a whole, so the order of the callbacks counts as well as their text.
    std::vector<std::string> expected;
};

// Six significant digits hide the rounding noise of divisions by small time steps, while 400 / 3
// still reads as 133.333.
std::string text(QPointF p) {
    return QStringLiteral("(%1,%2)").arg(p.x(), 0, 'g', 6).arg(p.y(), 0, 'g', 6).toStdString();
}

std::string describe(const char* name, const PhotoGestureEvent& event) {
    return std::string(name) + " " + gestures::gestureStateName(event.state) + " at " + text(event.location) + " moved " +
           text(event.translation) + " v " + text(event.velocity);
}

std::vector<std::string> run(const Case& c) {
    std::vector<std::string> log;
    // Captured by reference in canTap, so a change in the middle of a touch is seen the next time
    // the gate is asked.
    bool tapsAllowed = c.setup.canTap;
    PhotoTouches actions;
    actions.hold = [&](const PhotoGestureEvent& event) { log.push_back(describe("hold", event)); };
    // The question is logged too, which lets the cases prove when it is asked, in which
    // coordinates, and that a second finger does not raise it again.
    actions.canHold = [&](QPointF p) {
        log.push_back("canHold? " + text(p));
        return c.setup.canHold;
    };
    actions.canTap = [&] { return tapsAllowed; };
    // Whether a callback is set decides whether its recognizer exists, so tap and dismiss stay
    // empty unless the case wants them. This has to be settled before install.
    if (c.setup.withTap) {
        actions.tap = [&] { log.push_back("tap"); };
    }
    if (c.setup.withDismiss) {
        actions.dismiss = [&](const PhotoGestureEvent& event) { log.push_back(describe("dismiss", event)); };
    }
    // Declared before the coordinator and therefore destroyed after it.
    GestureSet set;
    PhotoTouches::Coordinator coordinator(actions);
    const QPointF origin = c.setup.surfaceOrigin;
    // The mapping turns window points into surface points for canHold alone. With the origin at
    // (50,20), a press at (100,100) is asked about as (50,80), while the hold still reports
    // (100,100).
    coordinator.install(set, [origin](QPointF window) { return window - origin; });

    // A mark makes the tap gate refuse from then on.
    playSteps(set, c.steps, [&](const GestureStep&) { tapsAllowed = false; });
    return log;
}

using S = GestureStep;
using Log = std::vector<std::string>;

// Velocities can be worked out by hand. A new sample is weighted by its time step over 25 ms, at
// most 1: going from 200 to 3 points in 10 ms gives 200 + (300 - 200) * 0.4 = 240, and 3 points in
// the next 30 ms replace that with 100. After a gap over 80 ms the velocity is 0. A hold that
// begins still carries the last sampled velocity after a rest, as with 11 / 0.05 = 220; the 80 ms
// limit is applied when it ends.
const Case kCases[] = {
    {"the first movement reports displacement / dt; a finger resting over 80 ms lifts with no velocity",
     {},
     {{S::Press, 0, 10, 10},
      {S::Move, 0.01, 12, 10},
      {S::Wait, 0.144},
      {S::Wait, 0.145},
      {S::Release, 0.15, 12, 10}},
     Log{"canHold? (10,10)", "hold began at (12,10) moved (0,0) v (200,0)",
         "hold ended at (12,10) moved (0,0) v (0,0)"}},
    {"samples closer than 25 ms blend in by their share of it; a gap over 80 ms resets instead of blending",
     {},
     {{S::Press, 0},
      {S::Wait, 0.145},
      {S::Move, 0.15, 0, 2},
      {S::Move, 0.16, 0, 4},
      {S::Move, 0.17, 0, 7},
      {S::Move, 0.2, 0, 10},
      {S::Move, 0.281, 0, 11},
      {S::Move, 0.291, 0, 13}},
     Log{"canHold? (0,0)", "hold began at (0,0) moved (0,0) v (0,0)",
         "hold changed at (0,2) moved (0,0) v (0,0)", "hold changed at (0,4) moved (0,0) v (0,200)",
         "hold changed at (0,7) moved (0,0) v (0,240)", "hold changed at (0,10) moved (0,0) v (0,100)",
         "hold changed at (0,11) moved (0,0) v (0,0)", "hold changed at (0,13) moved (0,0) v (0,200)"}},
    {"a gap of 79 ms still blends",
     {},
     {{S::Press, 0},
      {S::Wait, 0.145},
      {S::Move, 0.15, 1, 0},
      {S::Move, 0.16, 2, 0},
      {S::Move, 0.239, 9.9, 0}},
     Log{"canHold? (0,0)", "hold began at (0,0) moved (0,0) v (0,0)",
         "hold changed at (1,0) moved (0,0) v (0,0)", "hold changed at (2,0) moved (0,0) v (100,0)",
         "hold changed at (9.9,0) moved (0,0) v (100,0)"}},
    {"a lift within 80 ms of the last movement keeps the velocity",
     {},
     {{S::Press, 0}, {S::Wait, 0.145}, {S::Move, 0.15, 3, 0}, {S::Move, 0.16, 6, 0}, {S::Release, 0.2, 6, 0}},
     Log{"canHold? (0,0)", "hold began at (0,0) moved (0,0) v (0,0)",
         "hold changed at (3,0) moved (0,0) v (0,0)", "hold changed at (6,0) moved (0,0) v (300,0)",
         "hold ended at (6,0) moved (0,0) v (300,0)"}},
    {"a sample older than the last one is dropped",
     {},
     {{S::Press, 0}, {S::Wait, 0.145}, {S::Move, 0.15, 3, 0}, {S::Move, 0.16, 6, 0}, {S::Move, 0.155, 40, 0}},
     Log{"canHold? (0,0)", "hold began at (0,0) moved (0,0) v (0,0)",
         "hold changed at (3,0) moved (0,0) v (0,0)", "hold changed at (6,0) moved (0,0) v (300,0)",
         "hold changed at (6,0) moved (0,0) v (300,0)"}},
    {"a second finger changes nothing: no callback, no failure, no new location, canHold not asked",
     {},
     {{S::Press, 0, 5, 5},
      {S::Press, 0.05, 200, 200, 2},
      {S::Move, 0.06, 260, 200, 2},
      {S::Release, 0.07, 260, 200, 2},
      {S::Wait, 0.2},
      {S::Press, 0.25, 90, 90, 3},
      {S::Move, 0.26, 95, 90, 3},
      {S::Release, 0.3, 5, 5}},
     Log{"canHold? (5,5)", "hold began at (5,5) moved (0,0) v (0,0)",
         "hold ended at (5,5) moved (0,0) v (0,0)"}},
    {"canHold is asked in the surface's coordinates; samples stay in the window's",
     {.surfaceOrigin = {50, 20}},
     {{S::Press, 0, 100, 100}, {S::Wait, 0.15}, {S::Release, 0.2, 100, 100}},
     Log{"canHold? (50,80)", "hold began at (100,100) moved (0,0) v (0,0)",
         "hold ended at (100,100) moved (0,0) v (0,0)"}},
    {"a cancelled touch cancels the hold where it was last sampled",
     {},
     {{S::Press, 0, 4, 4}, {S::Wait, 0.15}, {S::Cancel, 0.2, 30, 30}},
     Log{"canHold? (4,4)", "hold began at (4,4) moved (0,0) v (0,0)",
         "hold cancelled at (4,4) moved (0,0) v (0,0)"}},
    {"a lift before 0.145 s is a tap once the hold has failed",
     {},
     {{S::Press, 0}, {S::Release, 0.144}},
     Log{"canHold? (0,0)", "tap"}},
    {"moving more than 11 points fails the hold, and past 10 points the tap too",
     {},
     {{S::Press, 0}, {S::Move, 0.05, 11.5, 0}, {S::Wait, 0.3}, {S::Release, 0.35, 11.5, 0}},
     Log{"canHold? (0,0)"}},
    {"moving exactly 11 points keeps the hold",
     {},
     {{S::Press, 0}, {S::Move, 0.05, 11, 0}, {S::Wait, 0.2}},
     Log{"canHold? (0,0)", "hold began at (11,0) moved (0,0) v (220,0)"}},
    {"a hold that began is no tap",
     {},
     {{S::Press, 0}, {S::Release, 0.2}},
     Log{"canHold? (0,0)", "hold began at (0,0) moved (0,0) v (0,0)",
         "hold ended at (0,0) moved (0,0) v (0,0)"}},
    {"a refused hold lets the tap come at once",
     {.canHold = false},
     {{S::Press, 0}, {S::Release, 0.5}},
     Log{"canHold? (0,0)", "tap"}},
    {"a tap refused when the touch arrives never comes",
     {.canTap = false},
     {{S::Press, 0}, {S::Release, 0.05}},
     Log{"canHold? (0,0)"}},
    {"a tap refused when it is recognized does not come",
     {},
     {{S::Press, 0}, {S::Mark, 0.02}, {S::Release, 0.05}},
     Log{"canHold? (0,0)"}},
    {"the dismiss pan begins when moving more vertically than horizontally, in window coordinates",
     {.withTap = false, .withDismiss = true, .surfaceOrigin = {100, 100}},
     {{S::Press, 0, 100, 100},
      {S::Move, 0.01, 102, 106},
      {S::Move, 0.02, 104, 112},
      {S::Release, 0.03, 104, 112}},
     Log{"canHold? (0,0)", "dismiss began at (104,112) moved (4,12) v (200,600)",
         "dismiss ended at (104,112) moved (4,12) v (133.333,400)"}},
    {"a diagonal pan (|vx| = |vy|) does not begin, and the hold has failed by then",
     {.withTap = false, .withDismiss = true},
     {{S::Press, 0},
      {S::Move, 0.01, 6, 6},
      {S::Move, 0.02, 12, 12},
      {S::Wait, 0.3},
      {S::Release, 0.35, 12, 12}},
     Log{"canHold? (0,0)"}},
    {"a hold that began keeps the dismiss pan from beginning",
     {.withTap = false, .withDismiss = true},
     {{S::Press, 0}, {S::Wait, 0.15}, {S::Move, 0.16, 0, 9}, {S::Move, 0.17, 0, 40}},
     Log{"canHold? (0,0)", "hold began at (0,0) moved (0,0) v (0,0)",
         "hold changed at (0,9) moved (0,0) v (0,0)", "hold changed at (0,40) moved (0,0) v (0,3100)"}},
};

TEST(PhotoTouches, ReportWhatTheSurfaceShouldHear) {
    for (const Case& c : kCases) {
        // Each case gets its own set and coordinator from run, and a failed comparison does not
        // stop the cases after it.
        EXPECT_EQ(run(c), c.expected) << c.name;
    }
}

TEST(PhotoTouches, NewActionsReplaceTheCallbacksButNeverAddRecognizers) {
    GestureSet set;
    std::vector<std::string> log;
    // No tap is given here, so install creates no recognizer for one. canHold is left out as well,
    // and the hold begins all the same: an empty gate permits.
    PhotoTouches::Coordinator coordinator(
        {.hold = [&](const PhotoGestureEvent&) { log.push_back("first hold"); }});
    coordinator.install(set);
    // Comes after install, so the recognizers already exist. They have to look up the current
    // callbacks when they fire, or "first hold" would appear in the log.
    coordinator.setActions({.tap = [&] { log.push_back("tap"); },
                            .hold = [&](const PhotoGestureEvent&) { log.push_back("second hold"); }});
    set.handle({PointerPhase::Pressed, 1, {}, 0});
    // Reaches the hold delay of 0.145 s exactly, which is enough to begin. The release that
    // follows ends the hold and makes the second entry.
    set.timePassed(0.145);
    set.handle({PointerPhase::Released, 1, {}, 0.2});
    // A second touch of 50 ms, short enough for a tap. It leaves no entry, because the tap given
    // later has no recognizer and the hold fails silently.
    set.handle({PointerPhase::Pressed, 1, {}, 1});
    set.handle({PointerPhase::Released, 1, {}, 1.05});
    EXPECT_EQ(log, (Log{"second hold", "second hold"}))
        << "a tap absent when installed gets no recognizer later";
}

// The set outlives the coordinator here, so its recognizers must not reach back into the destroyed
// object. The three callbacks share one counter, and canHold answers true while counting, so a
// hold that got past the gate would be counted again.
TEST(PhotoTouches, RecognizersOfACoordinatorThatIsGoneReportNothing) {
    GestureSet set;
    int calls = 0;
    auto coordinator = std::make_unique<PhotoTouches::Coordinator>(
        PhotoTouches{.tap = [&] { ++calls; },
                     .canHold = [&](QPointF) { return ++calls > 0; },
                     .hold = [&](const PhotoGestureEvent&) { ++calls; }});
    coordinator->install(set);
    // Destroys the coordinator after install and before the first touch, with its recognizers
    // still in the set.
    coordinator.reset();
    set.handle({PointerPhase::Pressed, 1, {}, 0});
    // Well past the hold delay, so a recognizer that was still connected would have begun by now.
    set.timePassed(0.2);
    set.handle({PointerPhase::Released, 1, {}, 0.3});
    EXPECT_EQ(calls, 0);
}

} // namespace
} // namespace tavrin::touches
