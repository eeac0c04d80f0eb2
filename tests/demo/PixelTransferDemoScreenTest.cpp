/*
 * Runs the whole demo screen on virtual time, from touch to haptic feedback. Moving the
 * ManualScheduler forward fires the screen's timers and frames, so a test can stop a millisecond
 * before an event and check that it has not happened yet. Input comes from the scripted gesture,
 * from pointer events or from direct calls such as sendThroughTavrin; the results are read from
 * the screen's state, its impact counters and the recorded haptic calls.
 */
#include "demo/ui/PixelTransferDemoScreen.h"
#include "platform/haptics/NoHapticDevice.h"
#include "platform/haptics/RecordingHapticDevice.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tavrin::demo {
namespace {

const QSizeF kStage(393, 852);
const QPointF kCentre(393 / 2.0, 852 / 2.0);

// The screen on virtual time, presented on a phone-sized stage.
struct DemoFixture {
    // The order of the members matters: frames is built on scheduler, and screen, declared last,
    // is destroyed first, while the services it was given still exist. Its callbacks capture this,
    // so the fixture has to stay where it was built.
    ManualScheduler scheduler;
    animation::FrameClock frames{scheduler};
    ui::Environment environment;
    haptics::RecordingHapticDevice haptics{false};
    int opened = 0;
    int dismissed = 0;
    std::unique_ptr<PixelTransferDemoScreen> screen;

    explicit DemoFixture(DemoLaunch launch = {}) {
        screen = std::make_unique<PixelTransferDemoScreen>(PixelTransferDemoScreen::Services{
            scheduler, frames, environment, haptics, std::nullopt, std::move(launch), [this] { ++opened; },
            [this] { ++dismissed; }});
        screen->setStageSize(kStage);
        screen->setPresented(true);
    }
    double now() const { return scheduler.now(); }
    // A finger dragging the cube from the centre by `translation` through the screen's recognizer.
    void touch(gestures::PointerPhase phase, QPointF position) {
        screen->gestureSet().handle({phase, 0, position, now()});
    }
    int impacts(const std::string& style) const {
        const auto calls = haptics.calls();
        return static_cast<int>(std::count(calls.begin(), calls.end(), "impact " + style + ": occurred"));
    }
};

TEST(PixelTransferDemoScreen, TheScriptedGestureRunsOncePerPresentationWithTheLaunchedDuration) {
    struct Case {
        DemoLaunch launch;
        bool runs;
        double duration;
    };
    // Both ends of the range, 0.5 and 24, are accepted. A launch value outside it or not a number
    // falls back to 4.8 instead of being clamped, unlike the slider's setter, which turns 100 into
    // 24.
    const Case cases[] = {
        {{true, QStringLiteral("2.5")}, true, 2.5},
        {{true, QStringLiteral("0.5")}, true, 0.5},
        {{true, QStringLiteral("24")}, true, 24},
        {{true, QStringLiteral("0.4")}, true, 4.8},
        {{true, QStringLiteral("30")}, true, 4.8},
        {{true, QStringLiteral("fast")}, true, 4.8},
        {{true, std::nullopt}, true, 4.8},
        {{false, QStringLiteral("2.5")}, false, 4.8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.launch.argument.value_or(QStringLiteral("no argument")).toStdString());
        DemoFixture f(c.launch);
        EXPECT_EQ(f.screen->simulatedDuration(), c.duration);
        f.scheduler.advance(0.39);
        EXPECT_FALSE(f.screen->state().grab);
        f.scheduler.advance(0.02); // the grab begins at the centre, then travels left in 32 steps
        EXPECT_EQ(f.screen->state().grab.has_value(), c.runs);
        // The 32 steps of 0.02 s and a hold of about 0.3 s bring the time to 1.37 s with the cube
        // still held; the 0.03 s after that take it past the release.
        f.scheduler.advance(32 * 0.02 + 0.02 + 0.3);
        EXPECT_EQ(f.screen->state().grab.has_value(), c.runs);
        f.scheduler.advance(0.03);
        EXPECT_FALSE(f.screen->state().grab);
        ASSERT_EQ(f.screen->state().transfer.has_value(), c.runs);
        if (c.runs) {
            EXPECT_NEAR(f.screen->state().transfer->source.center.x(), 17, 1e-9);
            EXPECT_EQ(f.screen->state().transfer->duration, c.duration);
            EXPECT_EQ(f.screen->dropImpacts(), 1);
        }
        // Shown again (a new screen), it plays again; within one presentation, never twice.
        f.scheduler.advance(30);
        // 30 s outlasts even the 24 s transfer with its 1.26 s ending, and no second gesture has
        // started in the meantime.
        EXPECT_FALSE(f.screen->state().transfer);
        f.screen->setPresented(false);
        f.screen->setPresented(true);
        // Two seconds cover the gesture, about 1.4 s, but not the end of the shortest transfer,
        // which runs for another 0.64 + 1.26 = 1.9 s.
        f.scheduler.advance(2);
        EXPECT_EQ(f.screen->state().transfer.has_value(), c.runs);
    }
}

TEST(PixelTransferDemoScreen, AFingerMustMoveFourPointsAndAnEarlyReleaseFliesBack) {
    DemoFixture f;
    f.touch(gestures::PointerPhase::Pressed, kCentre);
    f.touch(gestures::PointerPhase::Moved, kCentre + QPointF(-3, 0));
    EXPECT_FALSE(f.screen->state().grab);
    f.touch(gestures::PointerPhase::Moved, kCentre + QPointF(-100, 0));
    ASSERT_TRUE(f.screen->state().grab);
    // The cube moves by the full distance from the press; the four points needed to start the drag
    // are not taken off.
    EXPECT_EQ(f.screen->state().grab->center.x(), kCentre.x() - 100);
    EXPECT_TRUE(f.screen->durationLocked());
    f.touch(gestures::PointerPhase::Released, kCentre + QPointF(-100, 0));
    EXPECT_FALSE(f.screen->state().grab);
    EXPECT_TRUE(f.screen->state().returnFlight);
    EXPECT_FALSE(f.screen->dragTargetShown());
    EXPECT_EQ(f.screen->dropImpacts(), 0);
    // The return flight takes 0.36 s: it is still running at 0.35 s and over at 0.37 s. Until then
    // the cube cannot be picked up again.
    f.scheduler.advance(0.35);
    EXPECT_TRUE(f.screen->state().returnFlight);
    f.scheduler.advance(0.02);
    EXPECT_FALSE(f.screen->state().returnFlight);
    EXPECT_TRUE(f.screen->dragTargetShown());
    EXPECT_FALSE(f.screen->durationLocked());
    // A touch beside the cube moves nothing.
    f.touch(gestures::PointerPhase::Pressed, QPointF(20, 20));
    // The finger travels 100 points, far more than the four needed, so it is the starting point
    // beside the cube that prevents the grab.
    f.touch(gestures::PointerPhase::Moved, QPointF(120, 20));
    EXPECT_FALSE(f.screen->state().grab);
    f.touch(gestures::PointerPhase::Released, QPointF(120, 20));
}

TEST(PixelTransferDemoScreen, ATransferLandsItsCopyThenEndsAndUnlocksTheSlider) {
    DemoFixture f;
    // The duration has to be set before sending, because the transfer locks it.
    f.screen->setSimulatedDuration(2);
    f.screen->sendThroughTavrin(); // the accessibility action always sends
    ASSERT_TRUE(f.screen->state().transfer);
    const double t0 = f.now();
    EXPECT_TRUE(f.screen->state().playing);
    f.screen->setSimulatedDuration(9);
    EXPECT_EQ(f.screen->simulatedDuration(), 2); // locked while it plays
    EXPECT_EQ(f.screen->dropImpacts(), 1);
    EXPECT_EQ(f.impacts("heavy"), 1);

    // The copy lands 0.2 + 0.86 s after the 2 s transfer, at 3.06 s, and the whole ends at 3.26 s.
    // Both moments are checked 1 ms before and exactly on time.
    f.scheduler.advanceTo(t0 + 2 + 0.2 + 0.86 - 0.001);
    EXPECT_EQ(f.screen->landingImpacts(), 0);
    f.scheduler.advanceTo(t0 + 2 + 0.2 + 0.86);
    EXPECT_EQ(f.screen->landingImpacts(), 1);
    EXPECT_EQ(f.impacts("light"), 1);
    f.scheduler.advanceTo(t0 + 2 + 1.26 - 0.001);
    EXPECT_TRUE(f.screen->state().playing);
    f.scheduler.advanceTo(t0 + 2 + 1.26);
    EXPECT_FALSE(f.screen->state().playing);
    EXPECT_FALSE(f.screen->state().transfer);
    // Unlocked again, the setter rounds to tenths and clamps: 9.04 becomes 9 and is shown without
    // a decimal, 100 becomes 24 and 0.74 becomes 0.7.
    f.screen->setSimulatedDuration(9.04);
    EXPECT_EQ(f.screen->simulatedDuration(), 9);
    EXPECT_EQ(f.screen->durationText(), QStringLiteral("9 s"));
    f.screen->setSimulatedDuration(100);
    EXPECT_EQ(f.screen->durationText(), QStringLiteral("24 s"));
    f.screen->setSimulatedDuration(0.74);
    EXPECT_EQ(f.screen->durationText(), QStringLiteral("0.7 s"));
}

TEST(PixelTransferDemoScreen, TheBackgroundDropsTheCubeWithoutAFlightButKeepsATransfer) {
    DemoFixture f;
    f.screen->moveCube(QPointF(120, 400));
    ASSERT_TRUE(f.screen->state().grab);
    f.environment.setScenePhase(ui::Environment::ScenePhase::Background);
    EXPECT_FALSE(f.screen->state().grab);
    EXPECT_FALSE(f.screen->state().returnFlight);
    EXPECT_FALSE(f.screen->stageShown());
    f.environment.setScenePhase(ui::Environment::ScenePhase::Active);

    f.screen->sendThroughTavrin();
    f.environment.setScenePhase(ui::Environment::ScenePhase::Inactive);
    EXPECT_TRUE(f.screen->state().transfer);
    // Ten seconds are enough for the default 4.8 s transfer and its 1.26 s ending, so the landing
    // moment has passed by the time the impacts are counted.
    f.scheduler.advance(10);
    EXPECT_EQ(f.screen->landingImpacts(), 0); // skipped while the scene is not active
    EXPECT_FALSE(f.screen->state().transfer);
}

TEST(PixelTransferDemoScreen, TheStageDrawsEveryFrameWhileSomethingMovesAndTheCloseButtonDismisses) {
    DemoFixture f;
    int scenes = 0;
    QObject::connect(f.screen->feed(), &DemoSceneFeed::changed, [&scenes] { ++scenes; });
    f.scheduler.advance(1);
    EXPECT_EQ(scenes, 0); // idle: no frames
    f.screen->sendThroughTavrin();
    // Taken after the release, so that scenes published by the release itself do not count towards
    // the 55 expected in the next second.
    const int atRelease = scenes;
    f.scheduler.advance(1);
    EXPECT_GE(scenes - atRelease, 55);
    EXPECT_FALSE(f.screen->feed()->scene().cards.empty());
    f.screen->close();
    EXPECT_EQ(f.dismissed, 1);
    f.screen->open();
    EXPECT_EQ(f.opened, 1);
}

} // namespace
} // namespace tavrin::demo
