/*
 * Plays whole exchanges of a cube between phones through the peer screen, with a fake pairing, a
 * manual clock and real touch steps. A test fills the fake pairing, calls show() for one side, and
 * then works in turns of changing the pairing, refreshing, advancing the clock and drawing,
 * because what the screen reports is what its last draw left. Touches and the release point are in
 * window coordinates, while the cube's centre and grip are in the view's own, 20 points higher up.
 * The fixture's hooks call back into the screen, so a view can end from inside its own model's
 * call.
 */
#include "FakePhoneCubePairing.h"
#include "cube/ui/PhonePeerCubeScreen.h"
#include "cube/ui/TrialTavrinCue.h"
#include "support/GestureSteps.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <algorithm>

namespace tavrin::cube {
namespace {

using gestures::GestureStep;

// The view 20 points down the window, 390 x 844.
const QRectF kFrame(0, 20, 390, 844);

// Counts real lifts in the caller's variable, which has to outlive the table; the try-out's lift
// is a separate callback and is not counted.
surface::TavrinControls quietControls(int& lifts) {
    surface::TavrinControls table;
    table.liftFeedback = [&lifts] { ++lifts; };
    table.trialLiftFeedback = [] {};
    table.invitationThresholdFeedback = [] {};
    table.trackInvitation = [](std::optional<double>, bool) {};
    table.endInvitationDrag = [](bool) {};
    table.trackHeldFile = [](QPointF, std::optional<surface::TavrinBottomTarget>) {};
    table.endFileHold = [] {};
    table.setFileDropReady = [](bool) {};
    table.isOutsideFileDropZone = [](double) { return true; };
    return table;
}

// The hooks hold this, so a fixture must stay where it was built and not be copied or moved. The
// members the screen refers to stand before it, so they exist first and go last.
struct Fixture {
    ManualScheduler scheduler;
    animation::FrameClock frames{scheduler};
    FakePairing pairing;
    // Empty means the root wants no view; a refresh with it empty is what ends one.
    std::optional<PhonePeerCube::Inputs> inputs;
    int lifts = 0;
    // On by default, so the cube is at its place right after show() and a test can compare
    // positions without waiting. Tests about the animation turn it off before showing.
    bool reduceMotion = true;
    std::vector<QPointF> released;
    PhonePeerCubeScreen screen{{scheduler, frames, pairing, [this] { return inputs; },
                                PhoneCubeHooks{[this] { return quietControls(lifts); }, [this] { return reduceMotion; }, {},
                                               [this] {
                                                   // The root ends the view from inside the model's call.
                                                   inputs.reset();
                                                   // The refresh finds no inputs and ends the view
                                                   // while the model that called the hook is still
                                                   // running, so the model itself may not be destroyed
                                                   // until that call has returned.
                                                   screen.refresh();
                                               },
                                               {},
                                               [this](const QByteArray&, QPointF center, double, double) {
                                                   released.push_back(center);
                                               },
                                               {}, {}},
                                QStringLiteral(":/cube.png"), kPhoneCubeAspect}};

    void show(PhoneCubeMode mode) {
        // The frame has to be there before the refresh, since the cube's place is worked out from
        // it.
        screen.setFrame(kFrame);
        inputs = PhonePeerCube::Inputs{mode, false, std::nullopt, true};
        screen.refresh();
        // Runs what is due at this instant without moving the clock; the draw then brings the
        // reported positions up to date.
        scheduler.runDue();
        screen.draw(scheduler.now());
    }
};

TEST(PhonePeerCubeScreen, ThePulledInCubeIsHandedOverInWindowCoordinatesThroughItsGrip) {
    Fixture f;
    f.pairing.offerList = {offer(QStringLiteral("Ana phone"), 'a', Pose{0.5, 0.5, 220, kPhoneCubeAspect, 0})};
    f.show(PhoneCubeMode::Receiving);
    ASSERT_TRUE(f.screen.presented());
    EXPECT_FALSE(f.screen.sending());
    // In the view's own coordinates: fraction 0.5 puts the centre right on the edge at 390, and
    // half of 844 is 422.
    EXPECT_EQ(f.screen.cubeCenter(), QPointF(390, 422)) << "half in at the right edge (reduced motion)";
    const QRectF grip = f.screen.gripFrame();
    ASSERT_FALSE(grip.isEmpty());
    EXPECT_TRUE(grip.contains(f.screen.cubeCenter()));
    EXPECT_EQ(f.screen.receivingHint()->shown(), true);

    // The finger goes down on the cube (window coordinates) and pulls it 80 points in. The touch area
    // stays where it was gripped while the finger holds it: an area that went would end the touch.
    const double y = kFrame.top() + 422;
    auto& touches = f.screen.incomingTouches()->gestureSet();
    gestures::playSteps(touches, {{GestureStep::Press, 0, 360, y}, {GestureStep::Move, 0.05, 320, y + 4}});
    f.screen.draw(f.scheduler.now());
    // Drawn again in the middle of the hold, after the cube moved 40 points, and the touch area
    // must be the very same rectangle.
    EXPECT_EQ(f.screen.gripFrame(), grip);
    // The finger went from 360 to 280, 80 points in, which is beyond the 55 at which gripRelease
    // accepts.
    gestures::playSteps(touches, {{GestureStep::Move, 0.1, 280, y + 6}, {GestureStep::Release, 0.15, 280, y + 6}});
    EXPECT_EQ(f.pairing.calls.back(), "accept");
    ASSERT_EQ(f.released.size(), 1u);
    // The cube's centre moves by as much as the finger, from 390 to 310 and 6 points down. The
    // height includes the frame's 20: 20 + 422 + 6 = 448.
    EXPECT_EQ(f.released.front(), QPointF(390 - 80, y + 6)) << "where the cube ended, in the window";
    f.screen.draw(f.scheduler.now());
    EXPECT_FALSE(f.screen.cubeShown()) << "the root flies it from there";
}

TEST(PhonePeerCubeScreen, TheGiversHintRunsOnAlongItsArcAndFadesOnceThePairingCompletes) {
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "with motion");
        Fixture f;
        f.reduceMotion = reduced;
        f.pairing.offerList = {offer(QStringLiteral("Ana phone"), 'a', Pose{0.5, 0.5, 220, kPhoneCubeAspect, 0})};
        f.show(PhoneCubeMode::Receiving);
        f.scheduler.advance(3); // revealed, the hint sprung in
        f.screen.draw(f.scheduler.now());
        // Kept as a reference, so the checks below read the hint as it is after each later draw.
        const TrialHintView& hint = *f.screen.receivingHint();
        ASSERT_TRUE(hint.shown());
        EXPECT_NEAR(hint.displayedTravel(), 1, 1e-3);
        EXPECT_EQ(hint.opacity(), 1);

        // The completion is noticed at the refresh, and the clock has not moved since, so the
        // run-on starts from the resting travel of 1.
        f.pairing.isCompleting = true;
        f.screen.refresh();
        f.screen.draw(f.scheduler.now());
        if (!reduced) {
            // Eased in over 0.2 s: half way it has run part of its way on and kept most of its ink.
            f.scheduler.advance(0.1);
            f.screen.draw(f.scheduler.now());
            EXPECT_TRUE(hint.shown());
            EXPECT_GT(hint.displayedTravel(), 1.01);
            EXPECT_LT(hint.displayedTravel(), kFurthestPullTravel - 0.01);
            // An eased-in change is less than half done at half time, so more than half of the ink
            // is left.
            EXPECT_GT(hint.opacity(), 0.5);
            EXPECT_LT(hint.opacity(), 0.99);
            f.scheduler.advance(0.1);
            f.screen.draw(f.scheduler.now());
        }
        // Both rounds must end the same. Under reduced motion the clock was not advanced since the
        // completion, so there the hint has to reach its end in a single draw.
        EXPECT_NEAR(hint.displayedTravel(), kFurthestPullTravel, 1e-9);
        EXPECT_EQ(hint.opacity(), 0);
        EXPECT_FALSE(hint.shown());
        // A hint that has faded must also stop asking for frames, or the screen would go on
        // drawing something nobody sees.
        EXPECT_FALSE(hint.isAnimating(f.scheduler.now()));
    }
}

// The cue painted as a picture of its drawn area only, placed there on the screen, at 1x and 3x.
QImage paintedCue(const TrialHintView& hint, QRectF area, QSize screen, double scale) {
    TrialTavrinCue cue;
    // The cue asks for a pointer it may change through, hence the cast; the hint is just painted
    // here.
    cue.setHint(const_cast<TrialHintView*>(&hint));
    // Moves the drawing so that the area's corner falls on the picture's own corner.
    cue.setScreenOrigin(area.topLeft());
    QImage picture((area.size() * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. Both pictures are cleared, as leftovers would spoil the
    // exact comparison.
    picture.fill(Qt::transparent);
    {
        // The block ends this painter before the picture is read below.
        QPainter painter(&picture);
        painter.scale(scale, scale);
        cue.paint(&painter);
    }
    QImage placed(screen * scale, QImage::Format_ARGB32_Premultiplied);
    placed.fill(Qt::transparent);
    QPainter painter(&placed);
    // Both the size and this position are rounded to whole pixels, so an area that fell between
    // pixels would come out shifted against the picture of the whole screen.
    painter.drawImage((area.topLeft() * scale).toPoint(), picture);
    return placed;
}

TEST(PhonePeerCubeScreen, TheHintsPictureOfItsDrawnAreaShowsWhatAPictureOfTheWholeScreenShows) {
    Fixture f;
    f.reduceMotion = false;
    f.pairing.offerList = {offer(QStringLiteral("Ana phone"), 'a', Pose{0.5, 0.5, 220, kPhoneCubeAspect, 0})};
    f.show(PhoneCubeMode::Receiving);
    const TrialHintView& hint = *f.screen.receivingHint();
    const QSize screen = kFrame.size().toSize();
    // Springing in, at rest, and running on as it fades.
    for (const double step : {0.6, 3.0, -0.1}) {
        // The negative step marks the last round: the pairing completes first, and the clock then
        // goes on 0.1 s, half way through the 0.2 s fade, so there is still something to compare.
        if (step < 0) {
            f.pairing.isCompleting = true;
            f.screen.refresh();
        }
        f.scheduler.advance(std::abs(step));
        f.screen.draw(f.scheduler.now());
        ASSERT_TRUE(hint.shown()) << step;
        const QRectF area = hint.drawnArea();
        ASSERT_FALSE(area.isEmpty());
        // Without this limit an area as large as the screen would pass the comparison below and
        // prove nothing.
        EXPECT_LT(area.width() * area.height(), 0.5 * screen.width() * screen.height()) << step;
        for (const double scale : {1.0, 3.0}) {
            // The second picture has the whole screen as its area, so anything the hint draws
            // outside drawnArea() is missing from the first and shows up as a difference.
            EXPECT_EQ(paintedCue(hint, area, screen, scale), paintedCue(hint, QRectF(QPointF(), screen), screen, scale))
                << "at " << step << " s, scale " << scale;
        }
    }
}

TEST(PhonePeerCubeScreen, TheSendersCubeMovesOnlyPastSevenPointsACutOffHoldKeepsItsOfferAndTheViewEndsFromInsideItsOwnCall) {
    Fixture f;
    f.pairing.parked = parkedOffer();
    f.pairing.choices = {{QUuid::createUuid(), QStringLiteral("Bo phone"), QByteArray(32, 'b'), {}},
                         {QUuid::createUuid(), QStringLiteral("Cy phone"), QByteArray(32, 'c'), {}}};
    f.show(PhoneCubeMode::Sending);
    ASSERT_TRUE(f.screen.sending());
    EXPECT_TRUE(f.screen.chooserShown());
    EXPECT_EQ(f.screen.chooserNames(), (QStringList{QStringLiteral("Bo phone"), QStringLiteral("Cy phone")}));
    // The index counts from 0, so 1 is the second name.
    f.screen.chooseNearby(1);
    EXPECT_EQ(f.pairing.calls.back(), "choose Cy phone");
    f.pairing.choices.clear();
    f.screen.refresh();

    const QPointF rest = f.screen.cubeCenter();
    // Touches arrive in window coordinates, so the frame's corner is added to the cube's centre.
    const QPointF on = rest + kFrame.topLeft();
    auto& touches = f.screen.senderTouches()->gestureSet();
    // Six points stay under the seven that make a drag, so a finger that merely trembles does not
    // lift the cube.
    gestures::playSteps(touches, {{GestureStep::Press, 0, on.x(), on.y()}, {GestureStep::Move, 0.05, on.x() - 6, on.y()}});
    EXPECT_EQ(f.lifts, 0) << "not yet a drag";
    // A hold the window takes away (its area ungrabbed, as when the window loses the pointer) withdraws
    // nothing, however far it went: the cube goes back to rest, and can be held again.
    gestures::playSteps(touches, {{GestureStep::Move, 0.1, on.x() - 60, on.y()}});
    EXPECT_EQ(f.lifts, 1);
    // The hold is cut off 60 points out, the same distance at which a release further down
    // withdraws the offer. What withdraws is letting go, not the distance alone.
    touches.cancelAll();
    EXPECT_EQ(std::count(f.pairing.calls.begin(), f.pairing.calls.end(), "withdraw"), 0);
    // Gives the cube time to settle back to rest before it is held again.
    f.scheduler.advance(1);
    f.screen.draw(f.scheduler.now());
    EXPECT_TRUE(f.screen.cubeDraggable());
    EXPECT_NEAR(f.screen.cubeCenter().x(), rest.x(), 0.5);

    // The times go on from the first hold, as touch times do not run backwards.
    gestures::playSteps(touches, {{GestureStep::Press, 2, on.x(), on.y()},
                                  {GestureStep::Move, 2.05, on.x() - 60, on.y()},
                                  {GestureStep::Release, 2.1, on.x() - 60, on.y()}});
    EXPECT_EQ(f.lifts, 2);
    EXPECT_EQ(f.pairing.calls.back(), "withdraw");

    // The withdrawn offer departs, its cube sinks, and the view ends: the root ends it at once.
    f.pairing.departed = pairing::Departure{QUuid::createUuid(), f.pairing.parked->offerId(),
                                            pairing::DepartureReason::Withdrawn, 0.4, 0, true, std::nullopt};
    // Cleared after the departure was made, which takes its id from the parked offer.
    f.pairing.parked.reset();
    f.screen.refresh();
    // Time for the cube to sink; when that is done the hook empties the inputs and the view ends
    // without the test asking for it.
    f.scheduler.advance(1);
    EXPECT_FALSE(f.screen.presented());
    f.scheduler.runDue(); // the ended model goes at the end of the turn
    EXPECT_FALSE(f.screen.cubeShown());
}

} // namespace
} // namespace tavrin::cube
