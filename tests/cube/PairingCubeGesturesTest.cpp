/*
 * Drives the pairing cube's gestures through a manual clock and fake side zones, and checks the
 * thresholds, springs, falls and calls that follow. A sideways hold takes a side, asks that side's
 * zone how far it is pulled, and on release may offer the drop to the connect hook; a downward
 * hold or swipe can throw the cube away, which ends setup when it lands. Events go in through the
 * fixture's helpers, and results come back as cube state and recorded hook calls. Time moves only
 * when a test advances the scheduler, so an animation is read at an exact moment.
 */
#include "cube/PairingCubeGestures.h"
#include "platform/runtime/Scheduler.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tavrin::cube {
namespace {

using gestures::GestureState;

// A 390 x 844 screen at the window's origin; the cube's rest centre is (195, 422).
const QRectF kScreen(0, 0, 390, 844);
constexpr double kWidth = 198.9;
constexpr double kHeldWidth = kWidth * PairingCubeGestures::kHeldScale;

// One side's zone: records the calls the cube makes and answers with a set pull.
struct FakeZone {
    std::vector<std::string> calls;
    double pull = 0.9;
    bool outside = false;
    double boundary = 60;
    std::vector<bool> dropReady;

    // The callbacks capture this zone, so it must stay in place as long as the cube may call them.
    // They read pull and outside at the moment of the call, whereas the boundary is copied into
    // the table: a test must change it before the cube asks for the controls.
    surface::TavrinControls controls() {
        surface::TavrinControls table;
        table.trialLiftFeedback = [this] { calls.push_back("lift feedback"); };
        table.trackHeldFile = [this](QPointF, std::optional<surface::TavrinBottomTarget>) { calls.push_back("hold"); };
        table.track = [this](std::optional<double> x) {
            calls.push_back(x ? "track" : "track none");
            // Without a finger position there is no pull, whatever the test has set.
            return x ? pull : 0.0;
        };
        // Recorded outside the call list, so tests can compare that list exactly without the
        // readiness reports in between.
        table.setFileDropReady = [this](bool ready) { dropReady.push_back(ready); };
        table.isOutsideFileDropZone = [this](double) { return outside; };
        table.endFileHold = [this] { calls.push_back("end hold"); };
        table.cancel = [this] { calls.push_back("cancel"); };
        table.endInvitationDrag = [this](bool completed) {
            calls.push_back(completed ? "end drag completed" : "end drag");
        };
        table.sideDropBoundaryX = boundary;
        return table;
    }
    bool called(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }
};

// Owns the cube and what its hooks reach. The hooks capture this fixture, so it must not be moved,
// and the cube is declared last so that it is destroyed before the scheduler and the zones. Hooks
// read the flags when called, which lets a test change one after the cube is made.
struct Fixture {
    ManualScheduler scheduler;
    FakeZone mac;
    FakeZone phone;
    bool macPaired = false;
    bool phonePaired = false;
    bool accepts = true;
    bool reduceMotion = false;
    bool artwork = true;
    std::vector<std::pair<PairingCubeSide, Pose>> connected;
    std::vector<std::optional<PairingCubeSide>> previews;
    int dismissed = 0;
    int warmed = 0;
    std::unique_ptr<PairingCubeGestures> cube;

    Fixture() { remake(); }

    // Makes a fresh cube on the same scheduler and lets it appear again, for flags that must
    // already be set at that moment. The second that passes takes it beyond its arrival, so tests
    // start with a cube that can be held.
    void remake() {
        cube = std::make_unique<PairingCubeGestures>(
            scheduler,
            PairingCubeHooks{
                [this](PairingCubeSide side) { return side == PairingCubeSide::Mac ? mac.controls() : phone.controls(); },
                [this](PairingCubeSide side) { return side == PairingCubeSide::Mac ? !macPaired : !phonePaired; },
                [this](PairingCubeSide side, const Pose& pose, double) {
                    // Recorded before answering, so a refused drop shows up here as well.
                    connected.emplace_back(side, pose);
                    return accepts;
                },
                [this] { ++warmed; },
                [this](std::optional<PairingCubeSide> side, double, std::optional<Pose>) { previews.push_back(side); },
                [this] { ++dismissed; },
                [this] { return reduceMotion; },
                [this] { return artwork; }},
            preview::PairingCubeFlight::kArtworkAspect);
        cube->appear();
        scheduler.advance(1);
    }

    PhotoGestureEvent event(GestureState state, QPointF location, QPointF velocity = {}) {
        // The translation stays empty: a hold is measured from the location where it began, while
        // a swipe carries its own translation.
        return {state, location, {}, velocity};
    }
    // Holds the cube at its rest centre and moves the finger by (dx, dy).
    void holdAndMove(double dx, double dy) {
        const QPointF start = kScreen.center();
        cube->handleHold(event(GestureState::Began, start), kScreen, kHeldWidth);
        cube->handleHold(event(GestureState::Changed, start + QPointF(dx, dy)), kScreen, kHeldWidth);
    }
    // Offsets count from the screen's centre, where the hold began, not from the last position:
    // after 40 points right, a move of 8 brings the finger back by 32.
    void move(double dx, double dy) {
        cube->handleHold(event(GestureState::Changed, kScreen.center() + QPointF(dx, dy)), kScreen, kHeldWidth);
    }
    // Pass the offset of the last move, since the release has a position of its own and is judged
    // there. A positive speed points down.
    void release(double dx, double dy, double speed = 0) {
        cube->handleHold(event(GestureState::Ended, kScreen.center() + QPointF(dx, dy), {0, speed}), kScreen,
                         kHeldWidth);
    }
    void swipe(double ty, double speed, GestureState state = GestureState::Ended) {
        // Uses the resting width, because a swipe does not lift the cube to its held scale.
        cube->handleDownwardSwipe({state, kScreen.center() + QPointF(0, ty), {0, ty}, {0, speed}}, kScreen, kWidth);
    }
    std::optional<PairingCubeSide> side() const {
        return cube->sideDrag() ? std::optional(cube->sideDrag()->side) : std::nullopt;
    }
};

// A side needs 12 points across and at least as much travel across as down: 13 left and 14 down
// stays without one, 14 and 14 takes the desktop. Upward travel does not count against it, so 20
// left and 40 up still does. A side that is already paired cannot be taken at any distance.
TEST(PairingCubeGestures, TheSideFollowsTheDragThresholds) {
    struct Case {
        const char* what;
        double dx;
        double dy;
        bool macPaired;
        std::optional<PairingCubeSide> side;
    };
    const Case cases[] = {
        {"11 left", -11, 0, false, std::nullopt},
        {"12 left", -12, 0, false, PairingCubeSide::Mac},
        {"12 right", 12, 0, false, PairingCubeSide::Phone},
        {"11.9 right", 11.9, 0, false, std::nullopt},
        {"paired desktop, far left", -80, 0, true, std::nullopt},
        {"downward intent", -13, 14, false, std::nullopt},
        {"as far left as down", -14, 14, false, PairingCubeSide::Mac},
        {"up and left", -20, -40, false, PairingCubeSide::Mac},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.macPaired = c.macPaired;
        f.holdAndMove(c.dx, c.dy);
        EXPECT_EQ(f.side(), c.side);
        // The downward travel counts only without a side, when the finger went more down than across.
        EXPECT_EQ(f.cube->downwardTravelTarget(), !c.side && std::abs(c.dx) < c.dy ? c.dy : 0.0);
    }
}

// Taking needs 12 points but keeping only 8, so a finger wavering between the two does not take
// and drop the side over and over.
TEST(PairingCubeGestures, ATakenSideIsKeptFromEightPointsOnAndLetGoBelow) {
    Fixture f;
    f.holdAndMove(40, 0);
    ASSERT_EQ(f.side(), PairingCubeSide::Phone);
    const double startX = f.cube->sideDrag()->startX;
    EXPECT_DOUBLE_EQ(startX, kScreen.center().x()); // the cube's centre before it moved
    f.move(8, 0);
    EXPECT_EQ(f.side(), PairingCubeSide::Phone);
    EXPECT_FALSE(f.phone.called("cancel"));
    f.move(7.9, 0);
    EXPECT_EQ(f.side(), std::nullopt);
    EXPECT_TRUE(f.phone.called("end hold"));
    EXPECT_TRUE(f.phone.called("cancel"));
    // Straight across to the other side: the phone's zone is let go, the desktop's taken.
    f.move(30, 0);
    // Emptied so that the list compared below holds only what the crossing itself causes, in
    // order: the hold ends before the zone is cancelled.
    f.phone.calls.clear();
    f.move(-30, 0);
    EXPECT_EQ(f.side(), PairingCubeSide::Mac);
    EXPECT_EQ(f.phone.calls, (std::vector<std::string>{"end hold", "cancel"}));
}

// Both limits are inclusive: 24 points and a pull of 0.75 commit, while 23.9 points fail even with
// a full pull. The case at 200 points passes both and is still refused, because the finger lies
// outside the drop zone.
TEST(PairingCubeGestures, AReleaseCommitsFromTwentyFourPointsWithEnoughPull) {
    struct Case {
        double dx;
        double pull;
        bool outside;
        bool commits;
    };
    const Case cases[] = {
        {-23.9, 1.0, false, false}, {-24, 0.75, false, true}, {-24, 0.74, false, false},
        {-200, 0.9, true, false},   {24, 0.8, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << " pull " << c.pull << (c.outside ? " outside" : ""));
        Fixture f;
        FakeZone& zone = c.dx < 0 ? f.mac : f.phone;
        zone.pull = c.pull;
        zone.outside = c.outside;
        f.holdAndMove(c.dx, 0);
        // While the finger is down the zone hears whether a release would drop.
        EXPECT_EQ(zone.dropReady.back(), std::abs(c.dx) >= 24 && c.pull >= 0.75);
        // Drops what the drag itself announced, leaving only the release's effect.
        f.previews.clear();
        f.release(c.dx, 0);
        EXPECT_EQ(f.connected.size(), c.commits ? 1u : 0u);
        EXPECT_FALSE(f.cube->held());
        EXPECT_TRUE(zone.called(c.commits ? "end drag completed" : "end drag"));
        // An accepted drop keeps the preview for the side that took it; anything else clears it.
        EXPECT_EQ(f.previews, c.commits ? std::vector<std::optional<PairingCubeSide>>{}
                                        : std::vector<std::optional<PairingCubeSide>>{std::nullopt});
        // Only a cube the desktop took flies off the left edge.
        EXPECT_EQ(f.cube->departure().has_value(), c.commits && c.dx < 0);
    }
}

// The connect hook is asked, and only its answer decides: on false the drag ends as not completed
// and the cube does not depart.
TEST(PairingCubeGestures, ARefusedDropSpringsBackAndClearsThePreview) {
    Fixture f;
    f.accepts = false;
    f.holdAndMove(-120, 0);
    f.release(-120, 0);
    ASSERT_EQ(f.connected.size(), 1u);
    EXPECT_EQ(f.connected.front().first, PairingCubeSide::Mac);
    EXPECT_FALSE(f.cube->departure());
    EXPECT_EQ(f.previews.back(), std::nullopt);
    EXPECT_TRUE(f.mac.called("end drag"));
    // The target is home at once, while the drawn translation gets there by its spring; two
    // seconds later it must be exactly zero, not merely near it.
    EXPECT_EQ(f.cube->translationTarget(), QPointF(0, 0));
    f.scheduler.advance(2);
    EXPECT_EQ(f.cube->translation(f.scheduler.now()), QPointF(0, 0));
}

// A held cube is thrown from 110 points down. A swipe needs either 65 points at any speed, or 30
// points together with a speed of 700: 30 at 699 fails on speed and 29 at 5000 on distance.
TEST(PairingCubeGestures, ThrowsAndSwipesPutTheCubeAwayPastTheirThresholds) {
    struct Case {
        const char* what;
        bool swipe;
        double travel;
        double speed;
        bool throws;
    };
    const Case cases[] = {
        {"held, 109 down", false, 109, 0, false}, {"held, 110 down", false, 110, 0, true},
        {"swipe 64 slow", true, 64, 100, false},   {"swipe 65", true, 65, 0, true},
        {"swipe 30 at 700", true, 30, 700, true},  {"swipe 29 fast", true, 29, 5000, false},
        {"swipe 30 at 699", true, 30, 699, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        if (c.swipe) {
            // A swipe needs a start before its end; half the travel is enough here because the
            // final event carries the full distance.
            f.swipe(c.travel / 2, 0, GestureState::Began);
            f.swipe(c.travel, c.speed);
        } else {
            f.holdAndMove(0, c.travel);
            f.release(0, c.travel, c.speed);
        }
        EXPECT_EQ(f.cube->falling(), c.throws);
        // Long enough both for a fall to land and for a cube that was not thrown to spring back to
        // zero.
        f.scheduler.advance(2);
        EXPECT_EQ(f.dismissed, c.throws ? 1 : 0);
        if (!c.throws) {
            EXPECT_EQ(f.cube->downwardTravel(f.scheduler.now()), 0);
        }
    }
}

// Solves d = v t + 3200 t² / 2 for t, written as 2 d / (v + sqrt(v² + 6400 d)) so that it also
// holds at speed zero. With d = 400 the root is 1600 from rest, giving 800 / 1600 = 0.5 s; at 700
// it is about 1746, giving about 0.327 s.
TEST(PairingCubeGestures, AThrowFallsWithConstantAccelerationAndClosesSetupWhenItLands) {
    struct Case {
        double speed;
        double duration;
    };
    // Over 400 points (half the screen's height and the cube's width, less the 70 it was pulled): from rest
    // 2 d / sqrt(6400 d) = 0.5 s; faster starts land sooner.
    const Case cases[] = {{0, 0.5}, {700, 800 / (700 + std::sqrt(700 * 700 + 6400 * 400.0))}};
    // Works back from the wanted fall: the height is 542.2, so half of it, 271.1, plus the width
    // of 198.9 less the 70 pulled makes 400.
    const QRectF screen(0, 0, 390, 2 * (400 - kWidth + 70));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        Fixture f;
        f.cube->handleDownwardSwipe({GestureState::Began, {}, {0, 10}, {}}, screen, kWidth);
        f.cube->handleDownwardSwipe({GestureState::Ended, {}, {0, 70}, {0, c.speed}}, screen, kWidth);
        ASSERT_TRUE(f.cube->fallDuration());
        EXPECT_NEAR(*f.cube->fallDuration(), c.duration, 1e-12);
        // Stops a millisecond short, so setup is shown to close at the landing and not before; the
        // next step covers the rest.
        f.scheduler.advance(c.duration - 0.001);
        EXPECT_EQ(f.dismissed, 0);
        EXPECT_GT(f.cube->fallOffset(f.scheduler.now()), 0);
        EXPECT_LT(f.cube->fallOffset(f.scheduler.now()), 400);
        // A falling cube takes no gestures.
        f.cube->handleHold({GestureState::Began, screen.center(), {}, {}}, screen, kWidth);
        EXPECT_FALSE(f.cube->held());
        EXPECT_FALSE(f.cube->canHold());
        f.scheduler.advance(0.001);
        EXPECT_EQ(f.dismissed, 1);
        EXPECT_NEAR(f.cube->fallOffset(f.scheduler.now()), 400, 1e-9);
    }
}

TEST(PairingCubeGestures, UnderReducedMotionAThrowClosesSetupAtOnce) {
    Fixture f;
    f.reduceMotion = true;
    f.remake();
    EXPECT_TRUE(f.cube->cubeArrived());
    f.swipe(80, 0, GestureState::Began);
    f.swipe(80, 0);
    // Checked without advancing the scheduler: no fall is played and no offset is left.
    EXPECT_EQ(f.dismissed, 1);
    EXPECT_EQ(f.cube->fallOffset(f.scheduler.now()), 0);
}

TEST(PairingCubeGestures, TheCubeCanBeHeldOnlyOnceArrivedWithItsArtworkAndASideFree) {
    Fixture f;
    EXPECT_TRUE(f.cube->canHold());
    // One paired side leaves the other to drop on; only with both paired is there nowhere to take
    // the cube.
    f.macPaired = true;
    EXPECT_TRUE(f.cube->canHold());
    f.phonePaired = true;
    EXPECT_FALSE(f.cube->canHold());
    f.phonePaired = false;
    f.artwork = false;
    EXPECT_FALSE(f.cube->canHold());

    Fixture arriving;
    // Replaces the fixture's cube, which has already arrived, with one whose arrival can be
    // stepped through. The hooks left empty are for drops, grabs, previews and dismissal, none of
    // which happen here.
    arriving.cube = std::make_unique<PairingCubeGestures>(
        arriving.scheduler,
        PairingCubeHooks{[&](PairingCubeSide) { return arriving.mac.controls(); }, [](PairingCubeSide) { return true; },
                         {}, {}, {}, {}, [] { return false; }, [] { return true; }},
        1.0);
    arriving.cube->appear();
    arriving.scheduler.advance(0.089);
    EXPECT_FALSE(arriving.cube->canHold());
    // Completes 0.09 s, when the cube can be held. The arrow is not ready yet then, but is 0.3 s
    // later.
    arriving.scheduler.advance(0.001);
    EXPECT_TRUE(arriving.cube->canHold());
    EXPECT_FALSE(arriving.cube->arrowReady());
    arriving.scheduler.advance(0.3);
    EXPECT_TRUE(arriving.cube->arrowReady());
}

// The fraction is the part of the cube's width beyond the side's edge: 0 when it just touches from
// inside, 0.5 with its centre on the edge. Far positions are clamped, to 4 past the left edge and
// to -8 far inside the right one. The height is a share of the screen, so 211 of 844 gives 0.25,
// and it stays within 0 and 1.
TEST(PairingCubeGestures, TheGrabWarmsDiscoveryAndTheHeldPoseStaysInItsRanges) {
    Fixture f;
    f.holdAndMove(-150, -300);
    EXPECT_EQ(f.warmed, 1);
    EXPECT_TRUE(f.mac.called("lift feedback"));
    struct Case {
        QPointF location;
        PairingCubeSide side;
        double fraction;
        double y;
    };
    const Case cases[] = {
        {{kHeldWidth * 0.5, 422}, PairingCubeSide::Mac, 0, 0.5},     // centre half a width inside the left edge
        {{0, 0}, PairingCubeSide::Mac, 0.5, 0},
        {{-10000, 2000}, PairingCubeSide::Mac, 4, 1},                // far beyond the edge: clamped
        {{390, 211}, PairingCubeSide::Phone, 0.5, 0.25},
        {{-10000, 422}, PairingCubeSide::Phone, -8, 0.5},
    };
    for (const Case& c : cases) {
        const Pose pose = f.cube->heldPose(c.location, kScreen, c.side, kHeldWidth, f.scheduler.now());
        EXPECT_TRUE(pose.isValid());
        // The wobble moves the point by a few points at most.
        EXPECT_NEAR(pose.fraction, c.fraction, 0.02);
        EXPECT_NEAR(pose.y, c.y, 0.005);
        EXPECT_NEAR(pose.width, kHeldWidth, 1e-9);
        EXPECT_NEAR(pose.angle, -8, 2.5);
    }
    f.reduceMotion = true;
    // Exact, unlike the angles above: with reduced motion the tilt and its wobble are both gone.
    EXPECT_EQ(f.cube->heldPose({100, 100}, kScreen, PairingCubeSide::Mac, kHeldWidth, f.scheduler.now()).angle, 0);
}

// Leaving the screen must not leave a gesture half done: a hold lets go of its zone, a pull goes
// back to zero, and a fall closes setup at once instead of waiting to land. Disappearing in
// mid-drag ends that drag as not completed.
TEST(PairingCubeGestures, TheBackgroundAndDisappearingLetGoOfTheCube) {
    Fixture held;
    held.holdAndMove(-60, 0);
    held.cube->enterBackground();
    EXPECT_FALSE(held.cube->held());
    EXPECT_TRUE(held.mac.called("cancel"));
    EXPECT_EQ(held.dismissed, 0);

    Fixture pulled;
    pulled.swipe(20, 0, GestureState::Changed);
    pulled.cube->enterBackground();
    EXPECT_EQ(pulled.cube->downwardTravelTarget(), 0);

    Fixture falling;
    falling.swipe(90, 0, GestureState::Began);
    falling.swipe(90, 0);
    ASSERT_TRUE(falling.cube->falling());
    falling.cube->enterBackground();
    EXPECT_EQ(falling.dismissed, 1);
    falling.scheduler.advance(2);
    EXPECT_EQ(falling.dismissed, 1); // not again when the fall would have ended

    Fixture gone;
    gone.holdAndMove(30, 0);
    gone.cube->disappear();
    EXPECT_FALSE(gone.cube->held());
    EXPECT_TRUE(gone.phone.called("end drag"));
}

// Progress is asked for five seconds ahead, when the springs have settled, without advancing the
// clock. The pull-down gives 100 / 295.4, about 0.34.
TEST(PairingCubeGestures, TheCueInputsMeasureTheDragAndThePullDown) {
    Fixture f;
    f.holdAndMove(0, 100);
    // From the grab at the screen's middle to 70 % of the way to its bottom.
    EXPECT_NEAR(f.cube->downwardRetractionProgress(kScreen, f.scheduler.now() + 5), 100 / (422 * 0.7), 1e-9);
    // Set before the side is taken, because the zone's table carries a copy of the boundary.
    f.phone.boundary = 330;
    f.move(100, 0);
    ASSERT_EQ(f.side(), PairingCubeSide::Phone);
    // Target x = 195 + (330 - 195) / 2 = 262.5; the cube's centre went from 195 to 295 and beyond it.
    EXPECT_EQ(f.cube->oppositeCueProgress(*f.cube->sideDrag(), kScreen, f.scheduler.now() + 5), 1);
    // Back within the target, so the progress is no longer held at 1: 60 points of the 67.5 to the
    // target, plus whatever the hover adds to the cube's centre.
    f.move(60, 0);
    const double centerX = kScreen.center().x() + f.cube->heldHover().offset.x() + f.cube->translationTarget().x();
    EXPECT_NEAR(f.cube->oppositeCueProgress(*f.cube->sideDrag(), kScreen, f.scheduler.now() + 5),
                (centerX - 195) / (262.5 - 195), 1e-9);
}

} // namespace
} // namespace tavrin::cube
