/*
 * Runs the pairing screen against a fake root and a manual clock. The root holds the state the
 * screen reads and records what the screen asks of it. A test changes the root's fields, lets the
 * screen take them up by a refresh or a draw, moves the clock, and then compares the screen's
 * content with the recorded calls. The frame and the presentation have to be set before any of
 * this, which SetUp does.
 */
#include "cube/ui/PairingCubeScreen.h"

#include <gtest/gtest.h>

namespace tavrin::cube {
namespace {

using Stage = link::PhoneTrial::Stage;

// The root as the screen sees it, with what the screen asked of it.
struct FakeRoot final : CubeScreenRoot {
    // The tests set these flags themselves; connect() leaves them alone, so a side stays free
    // after the cube was handed to it.
    bool macPaired = false;
    bool phonePaired = false;
    std::optional<link::PhoneTrial> trial;
    std::optional<link::TrialEdgePose> edge;
    std::vector<link::MacCubeTarget> targets;
    std::vector<std::tuple<PairingCubeSide, Pose, double>> connected;
    std::vector<QUuid> selected;
    std::vector<QPointF> flights;
    std::vector<QUuid> landed;
    // Lets a test close the screen from inside the call that asks for it.
    std::function<void()> onDismiss;
    int dismissed = 0;

    bool takes(PairingCubeSide side) const override { return side == PairingCubeSide::Mac ? !macPaired : !phonePaired; }
    std::optional<link::PhoneTrial> phoneTrial() const override { return trial; }
    std::optional<link::TrialEdgePose> trialEdgePose() const override { return edge; }
    std::vector<link::MacCubeTarget> macCubeTargets() const override { return targets; }
    std::optional<QString> macCubeIssue() const override { return std::nullopt; }
    void selectMacCubeTarget(const QUuid& id) override { selected.push_back(id); }
    bool connect(PairingCubeSide side, const Pose& pose, double pull) override {
        connected.emplace_back(side, pose, pull);
        return true;
    }
    void warmDiscovery() override {}
    void trackPreview(std::optional<PairingCubeSide>, double, std::optional<Pose>) override {}
    void dismiss() override {
        // Counted before the callback runs, so the count stands whatever the callback does to the
        // screen.
        ++dismissed;
        if (onDismiss) {
            onDismiss();
        }
    }
    // A recorded flight is never taken back, so from the first one on the root reports a cube in
    // the air for the rest of the test.
    bool macCubeInFlight() const override { return !flights.empty(); }
    void startMacFlight(const link::PhoneTrial&, QPointF center, double, double, QRectF) override {
        flights.push_back(center);
    }
    // Completes without waiting for anything. The try-out is taken by value, so the coroutine
    // keeps its own copy even if the caller's is gone by the time the body runs.
    Task<> landReturnedCube(link::PhoneTrial landing, std::optional<QString>, double, CancellationToken) override {
        landed.push_back(landing.id);
        co_return;
    }
};

// Fills in no tracking or drop zone callbacks. A test whose gesture needs those has to set them
// first.
surface::TavrinControls quietControls() {
    surface::TavrinControls table;
    table.trialLiftFeedback = [] {};
    table.endFileHold = [] {};
    table.cancel = [] {};
    table.endInvitationDrag = [](bool) {};
    return table;
}

struct PairingCubeScreenTest : ::testing::Test {
    // The scheduler, the frame clock and the root stand before the screen because it is built from
    // references to them; being destroyed in reverse order, it also goes before they do.
    ManualScheduler scheduler;
    animation::FrameClock frames{scheduler};
    FakeRoot root;
    // Read through a callback, so a test can switch it after the screen was built.
    bool reduceMotion = false;
    PairingCubeScreen screen{{scheduler, frames, root, [](PairingCubeSide) { return quietControls(); },
                              [this] { return reduceMotion; }, QStringLiteral(":/cube.png"),
                              preview::PairingCubeFlight::kArtworkAspect}};

    void SetUp() override {
        screen.setFrame({0, 0, 390, 844});
        screen.setPresented(true);
        scheduler.advance(1);
    }
};

TEST_F(PairingCubeScreenTest, ACubeTheDesktopSendsBackFliesInFromTheEdgeAndLandsOnce) {
    link::PhoneTrial trial = link::PhoneTrial::freshCubePairing();
    trial.stage = Stage::OnMac;
    root.trial = trial;
    // The fake root announces nothing, so the screen is told to look again after the change.
    screen.refresh();
    scheduler.advance(0.1);
    EXPECT_EQ(screen.content(), PairingCubeScreen::MacProgress);
    EXPECT_EQ(screen.waitingText(), QStringLiteral("Send the cube back from your Mac"));
    EXPECT_TRUE(root.flights.empty());

    trial.stage = Stage::Returned;
    trial.returnEdgePose = link::TrialEdgePose{255, 0};
    // The root holds a copy, so changing the local try-out is not enough and it has to be assigned
    // again.
    root.trial = trial;
    screen.refresh();
    scheduler.advance(0.1);
    ASSERT_FALSE(root.flights.empty());
    // Half a cube width outside the left edge, at the bottom of the screen.
    EXPECT_NEAR(root.flights.front().x(), -0.5 * cubeWidth(390), 1e-9);
    // The pose {255, 0} means the full height, 255 / 255 of 844, and no part of the way in.
    EXPECT_NEAR(root.flights.front().y(), 844, 1e-9);
    EXPECT_EQ(root.landed, std::vector<QUuid>{trial.id});
    EXPECT_EQ(screen.content(), PairingCubeScreen::Nothing); // the root draws the flight
    // The try-out still says it has returned. A second look at the same one must not land it
    // again, which would pair twice from one cube.
    screen.refresh();
    scheduler.advance(1);
    EXPECT_EQ(root.landed.size(), 1u);
}

TEST_F(PairingCubeScreenTest, TheChooserListsTheDesktopsAndSelectsTheOneChosen) {
    link::PhoneTrial trial = link::PhoneTrial::freshCubePairing();
    trial.stage = Stage::Sending;
    root.trial = trial;
    const QUuid desk = QUuid::createUuid();
    root.targets = {{desk, QStringLiteral("Studio desk")}, {QUuid::createUuid(), QStringLiteral("Attic")}};
    screen.refresh();
    scheduler.advance(0.5);
    EXPECT_EQ(screen.content(), PairingCubeScreen::MacProgress);
    const QVariantList targets = screen.targets();
    ASSERT_EQ(targets.size(), 2);
    EXPECT_EQ(targets.front().toMap().value(QStringLiteral("name")).toString(), QStringLiteral("Studio desk"));
    // The id goes out to the list as text and has to come back as the same QUuid.
    screen.chooseTarget(targets.front().toMap().value(QStringLiteral("id")).toString());
    // Text that is no id must stop at the screen: the fake root would record whatever reached it,
    // and the list below holds just the one choice.
    screen.chooseTarget(QStringLiteral("not an id"));
    EXPECT_EQ(root.selected, std::vector<QUuid>{desk});
}

TEST_F(PairingCubeScreenTest, TheAccessibilityActionsHandTheCubeToAFreeSide) {
    screen.connectMac();
    // Paired only now, after the desktop had its turn. The fake connect() accepts everything, so
    // the single recorded call shows that the screen itself turned the phone down.
    root.phonePaired = true;
    screen.connectPhone();
    ASSERT_EQ(root.connected.size(), 1u);
    const auto& [side, pose, pull] = root.connected.front();
    EXPECT_EQ(side, PairingCubeSide::Mac);
    EXPECT_EQ(pose.y, 0.5);
    EXPECT_EQ(pose.fraction, 0.5);
    EXPECT_EQ(pose.width, cubeWidth(390));
    EXPECT_EQ(pose.angle, 0);
    EXPECT_EQ(pull, 0.84);
    EXPECT_TRUE(pose.isValid());
}

TEST_F(PairingCubeScreenTest, BothCuesShowOnceTheCubeHasArrivedAndNoneWhenBothSidesArePaired) {
    scheduler.advance(1);
    screen.draw(scheduler.now());
    EXPECT_TRUE(screen.macHint()->shown());
    EXPECT_TRUE(screen.phoneHint()->shown());
    // No refresh here: a draw alone has to notice that a side is taken. The other side's hint must
    // stay.
    root.macPaired = true;
    screen.draw(scheduler.now());
    EXPECT_FALSE(screen.macHint()->shown());
    EXPECT_TRUE(screen.phoneHint()->shown());
    root.phonePaired = true;
    screen.draw(scheduler.now());
    EXPECT_FALSE(screen.phoneHint()->shown());
    // With nowhere left to hand the cube, it cannot be picked up either.
    EXPECT_FALSE(screen.gestures()->canHold());
}

TEST_F(PairingCubeScreenTest, AThrowThatClosesSetupFromInsideTheGestureLeavesNothingBehind) {
    // Set before presenting again, because the arrival depends on it: the cube must have arrived
    // at once, with no time passing on the clock.
    reduceMotion = true;
    // The screen is closed while the gesture handler that caused it is still running, so that
    // handler must get through its last steps on a closed screen.
    root.onDismiss = [this] { screen.setPresented(false); };
    screen.setPresented(false);
    screen.setPresented(true);
    ASSERT_TRUE(screen.gestures()->cubeArrived());
    auto* touches = screen.touches();
    ASSERT_NE(touches, nullptr);
    screen.gestures()->handleDownwardSwipe({gestures::GestureState::Began, {}, {0, 10}, {}}, screen.frame(), 200);
    // The swipe has gone from 10 to 90 points down when it ends, and it is the end that dismisses,
    // once.
    screen.gestures()->handleDownwardSwipe({gestures::GestureState::Ended, {}, {0, 90}, {}}, screen.frame(), 200);
    EXPECT_EQ(root.dismissed, 1);
    EXPECT_FALSE(screen.presented());
    // Runs whatever was still scheduled when the screen closed; none of it may bring a hint back.
    scheduler.advance(1);
    EXPECT_FALSE(screen.macHint()->shown());
}

} // namespace
} // namespace tavrin::cube
