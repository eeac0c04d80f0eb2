/*
 * Pins down the plain functions that turn a try-out's state into what the cube scene draws: the
 * cube's width, which content shows, where a card stands and what cue lies on each side. Each
 * function gets its state and the current time as arguments, so the first tests need no clock. The
 * cue tests need more, because a cue depends on a live drag; they run real PairingCubeGestures on
 * a manual scheduler with stubbed callbacks. There the cube has to appear and a hold has to begin
 * before a move can mean anything.
 */
#include "cube/PairingCubeScene.h"

#include <gtest/gtest.h>

namespace tavrin::cube {
namespace {

using Stage = link::PhoneTrial::Stage;

// Starts from a fresh pairing and overwrites what the tests vary. The height 51 is counted out of
// 255, so it means a fifth of the way down; it matters where a card has neither a live nor a
// returning pose to follow.
link::PhoneTrial trialAt(Stage stage, std::optional<link::TrialEdgePose> returnPose = std::nullopt) {
    link::PhoneTrial trial = link::PhoneTrial::freshCubePairing();
    trial.stage = stage;
    trial.returnHeight = 51;
    trial.returnEdgePose = returnPose;
    return trial;
}

TEST(PairingCubeScene, TheCubeIsHalfTheScreenWideAtMost215) {
    // 204 is 0.51 of 400. The same share of 430 would be 219.3, so the limit of 215 already holds
    // there.
    EXPECT_DOUBLE_EQ(cubeWidth(400), 204);
    EXPECT_DOUBLE_EQ(cubeWidth(430), 215);
    EXPECT_DOUBLE_EQ(cubeWidth(1000), 215);
}

TEST(PairingCubeScene, TheTryOutsStagePicksWhatShows) {
    const link::TrialEdgePose pose{100, 80};
    // The cube left at time 10, and the times in the table are to be read against that. The
    // departure shows at 10.21 and is over at 10.22, so it lasts 0.22 s.
    const Departure justNow{{100, 300}, 10};
    struct Case {
        const char* what;
        std::optional<link::PhoneTrial> trial;
        std::optional<link::TrialEdgePose> live;
        bool inFlight;
        bool reduceMotion;
        double time;
        CubeContent content;
    };
    // Neighbouring rows differ in one thing where they can. Reduced motion skips the departure
    // even at its first instant, a live pose and a returning pose each turn the progress view into
    // the edge card, and a flight under way empties the scene so that the cube is not drawn twice.
    const Case cases[] = {
        {"no try-out", std::nullopt, std::nullopt, false, false, 10, CubeContent::Interactive},
        {"ready", trialAt(Stage::Ready), std::nullopt, false, false, 10, CubeContent::Interactive},
        {"just sent", trialAt(Stage::Sending), std::nullopt, false, false, 10.21, CubeContent::Departure},
        {"sent a while ago", trialAt(Stage::Sending), std::nullopt, false, false, 10.22, CubeContent::MacProgress},
        {"sent, reduced motion", trialAt(Stage::Sending), std::nullopt, false, true, 10, CubeContent::MacProgress},
        {"on the desktop", trialAt(Stage::OnMac), std::nullopt, false, false, 20, CubeContent::MacProgress},
        {"dragged back", trialAt(Stage::OnMac), pose, false, false, 20, CubeContent::EdgeCard},
        {"on its way back", trialAt(Stage::OnMac, pose), std::nullopt, false, false, 20, CubeContent::EdgeCard},
        {"returned", trialAt(Stage::Returned), std::nullopt, false, false, 20, CubeContent::EdgeCard},
        {"returned, flying in", trialAt(Stage::Returned), std::nullopt, true, false, 20, CubeContent::Nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every row gets the same departure. The rows without a try-out and with a ready one run
        // at its very start and still expect the interactive cube, so a recorded departure alone
        // does not make the cube leave.
        EXPECT_EQ(cubeContent({c.trial, c.live, c.inFlight, c.reduceMotion}, justNow, c.time), c.content);
    }
}

TEST(PairingCubeScene, TheEdgeCardStandsWhereThePoseSays) {
    const QSizeF size(390, 844);
    // Both numbers of a pose run from 0 to 255. The first is the height, 51 / 255 = 0.2 of 844, or
    // 168.8. The second says how far in the card is: 255 puts the centre half a width inside the
    // left edge, 0 half a width outside it.
    const link::TrialEdgePose live{51, 255};
    const link::TrialEdgePose returning{255, 0};
    // The live pose: centred at a fifth of the height, half a width inside the edge.
    CubeCard card = edgeCard(trialAt(Stage::OnMac), live, {0, 0}, size, 200, false);
    EXPECT_NEAR(card.center.x(), 100, 1e-9);
    EXPECT_NEAR(card.center.y(), 844 * 51 / 255.0, 1e-9);
    EXPECT_EQ(card.angle, -8);
    // The returning pose wins over the live one.
    card = edgeCard(trialAt(Stage::OnMac, returning), live, {10, 20}, size, 200, true);
    // The origin is added to both coordinates: with the card 200 wide, x is 10 - 100 = -90 and y
    // is 20 + 844 = 864.
    EXPECT_NEAR(card.center.x(), 10 - 100, 1e-9);
    EXPECT_NEAR(card.center.y(), 20 + 844, 1e-9);
    EXPECT_EQ(card.angle, 0);
    // Without a pose: just outside the edge at the return height.
    card = edgeCard(trialAt(Stage::Returned), std::nullopt, {0, 0}, size, 200, false);
    EXPECT_NEAR(card.center.x(), -100, 1e-9);
    // With no pose at all the height comes from the try-out's own 51, set in trialAt.
    EXPECT_NEAR(card.center.y(), 844 * 51 / 255.0, 1e-9);
}

TEST(PairingCubeScene, TheDepartureAcceleratesOffTheLeftEdge) {
    const Departure departure{{200, 300}, 5};
    const CubeCard start = departureCard(departure, 200, 5);
    EXPECT_EQ(start.center, QPointF(200, 300));
    EXPECT_NEAR(start.scale, PairingCubeGestures::kHeldScale, 1e-12);
    const CubeCard midway = departureCard(departure, 200, 5.11);
    // 5.11 is half of the 0.22 s. Progress is squared, so 0.5 gives a quarter of the 400 points
    // between 200 and -200, and the centre stands at 100.
    EXPECT_NEAR(midway.center.x(), 200 - 400 * 0.25, 1e-9);
    const CubeCard end = departureCard(departure, 200, 5.22);
    // The centre ends a full cube width left of the edge, not half a width, so the card is wholly
    // out of sight although it still has most of its size.
    EXPECT_NEAR(end.center.x(), -200, 1e-9);
    EXPECT_NEAR(end.scale, 0.92 * PairingCubeGestures::kHeldScale, 1e-9);
}

struct Cues : ::testing::Test {
    // Stays above the cube, which takes a reference to it: members are built in the order they are
    // declared.
    ManualScheduler scheduler;
    double boundary = 80;
    PairingCubeGestures cube{scheduler,
                             {[this](PairingCubeSide) {
                                  surface::TavrinControls table;
                                  table.trialLiftFeedback = [] {};
                                  table.trackHeldFile = [](QPointF, auto) {};
                                  table.track = [](std::optional<double>) { return 0.3; };
                                  table.setFileDropReady = [](bool) {};
                                  table.isOutsideFileDropZone = [](double) { return false; };
                                  table.endFileHold = [] {};
                                  table.cancel = [] {};
                                  table.endInvitationDrag = [](bool) {};
                                  table.sideDropBoundaryX = boundary;
                                  return table;
                              },
                              [](PairingCubeSide) { return true; }, [](PairingCubeSide, const Pose&, double) { return true; },
                              [] {}, [](auto, double, auto) {}, [] {}, [] { return false; }, [] { return true; }},
                             preview::PairingCubeFlight::kArtworkAspect};
    // Its centre is (195, 422), the point the drag below starts from.
    const QRectF screen{0, 0, 390, 844};

    // The second after appearing gives the arrival time to run, so the tests start from a cube
    // that can be held and not from one still on its way.
    void SetUp() override {
        cube.appear();
        scheduler.advance(1);
    }
};

TEST_F(Cues, ADragTowardTheDesktopRunsItsCueOnAndRetractsTheOther) {
    const double now = scheduler.now();
    auto mac = cueToward(PairingCubeSide::Mac, cube, screen, preview::PairingCubeFlight::kArtworkAspect, now);
    auto phone = cueToward(PairingCubeSide::Phone, cube, screen, preview::PairingCubeFlight::kArtworkAspect, now);
    ASSERT_TRUE(mac && phone);
    // No side is being dragged toward yet, so the cue has no motion.
    EXPECT_FALSE(mac->shape.motion);
    EXPECT_FALSE(mac->shape.rightward);
    EXPECT_TRUE(phone->shape.rightward && phone->shape.dropsThenTurns && phone->shape.slidesUnderCube);
    EXPECT_EQ(phone->shape.lines, (QStringList{QStringLiteral("Hold and drag me"), QStringLiteral("to open iPhone Tavrin")}));
    // At rest the phone's cue is hidden under the cube: left of a tenth of its width before its centre and
    // above its lower third.
    const QPointF cubeCenter = screen.center() + cube.shownHover(now).offset;
    const double width = cubeWidth(390);
    EXPECT_NEAR(phone->mask.left(), cubeCenter.x() - 0.1 * width, 1e-9);
    EXPECT_NEAR(phone->mask.top(), cubeCenter.y() - 0.33 * width / preview::PairingCubeFlight::kArtworkAspect, 1e-9);
    EXPECT_EQ(mac->mask.left(), 0);

    const QPointF start = screen.center();
    // A hold must begin before it can change. Moving 60 points left then makes it a drag toward
    // the desktop.
    cube.handleHold({gestures::GestureState::Began, start, {}, {}}, screen, 200);
    cube.handleHold({gestures::GestureState::Changed, start - QPointF(60, 0), {}, {}}, screen, 200);
    // The scheduler itself stays put. The cues take the time as an argument, so asking for a
    // second later is enough to let them run on.
    const double later = scheduler.now() + 1;
    mac = cueToward(PairingCubeSide::Mac, cube, screen, preview::PairingCubeFlight::kArtworkAspect, later);
    phone = cueToward(PairingCubeSide::Phone, cube, screen, preview::PairingCubeFlight::kArtworkAspect, later);
    ASSERT_TRUE(mac && phone);
    ASSERT_TRUE(mac->shape.motion && phone->shape.motion);
    EXPECT_EQ(mac->shape.motion->kind, HintMotion::Kind::TowardTavrin);
    // The term in brackets is how far from the centre the grip was. It is 0 here, so the cue has
    // run the full 60 points of the drag.
    EXPECT_NEAR(mac->shape.motion->amount, 60 - (start.x() - screen.center().x()), 1e-6);
    EXPECT_EQ(mac->mask, screen); // running toward its side it shows whole
    EXPECT_EQ(phone->shape.motion->kind, HintMotion::Kind::IntoCube);
    // The drag is still held, so sideDrag() has a value to dereference. The retracting cue has to
    // agree with the gestures' own progress at the same instant, whatever curve that follows.
    EXPECT_NEAR(phone->shape.motion->amount,
                cube.oppositeCueProgress(*cube.sideDrag(), screen, later), 1e-12);
}

TEST_F(Cues, ACueWithoutRoomIsNotDrawn) {
    // On a narrow screen the cues have under 40 points before the edges.
    const QRectF narrow(0, 0, 170, 844);
    EXPECT_FALSE(cueToward(PairingCubeSide::Mac, cube, narrow, preview::PairingCubeFlight::kArtworkAspect, scheduler.now()));
    EXPECT_FALSE(cueToward(PairingCubeSide::Phone, cube, narrow, preview::PairingCubeFlight::kArtworkAspect, scheduler.now()));
    // The same cube at the same time gets its cue on the wide screen, so it was the missing room
    // that withheld it above.
    EXPECT_TRUE(cueToward(PairingCubeSide::Mac, cube, screen, preview::PairingCubeFlight::kArtworkAspect, scheduler.now()));
}

} // namespace
} // namespace tavrin::cube
