/*
 * Drives one phone cube through receiving, sending, choosing and closing, against a fake pairing,
 * a recording surface and a scheduler whose clock the tests move by hand. A test changes the fake
 * pairing's state, refreshes the cube so that it reads the change, runs due work or advances the
 * clock, and then checks the pose at that moment, the recorded calls and the hook counters.
 * Several deadlines are checked just before and just after they fall, so altering a duration in
 * the cube fails the test for it.
 */
#include "FakePhoneCubePairing.h"
#include "cube/PhonePeerCube.h"
#include "platform/crypto/X25519PrivateKey.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace tavrin::cube {
namespace {

using pairing::DepartureReason;
using pairing::Offer;

// The literals 390 (right edge), 844 (bottom edge) and 422 (half the height) in the tests repeat
// this frame's numbers, so another size means changing them too.
const QRectF kFrame(0, 0, 390, 844);
const double kWidth = phoneCubeWidth(kFrame.size()); // 210.6
// Past a deadline that sums several sleeps, whatever their rounding.
constexpr double kStep = 1e-6;

// The phone surface's controls: what the view asked of them, in order.
struct FakeSurface {
    // Named calls in order of arrival. The pulls go to invitations instead, so count() does not
    // find them.
    std::vector<std::string> calls;
    std::vector<std::optional<double>> invitations;

    // The callbacks capture this, so the fake has to stay at one address and outlive the tables it
    // hands out. The fixture's hook builds a new table each time it is asked, and they all write
    // to the same two vectors.
    surface::TavrinControls controls() {
        surface::TavrinControls table;
        table.liftFeedback = [this] { calls.push_back("lift feedback"); };
        table.trialLiftFeedback = [this] { calls.push_back("tap"); };
        table.invitationThresholdFeedback = [this] { calls.push_back("threshold"); };
        // An empty pull is recorded as well, so a test must be sure that the last entry has a
        // value before it dereferences it.
        table.trackInvitation = [this](std::optional<double> pull, bool) { invitations.push_back(pull); };
        table.endInvitationDrag = [this](bool completed) { calls.push_back(completed ? "drag completed" : "drag ended"); };
        table.trackHeldFile = [this](QPointF, std::optional<surface::TavrinBottomTarget>) { calls.push_back("hold"); };
        table.endFileHold = [this] { calls.push_back("end hold"); };
        // The two file drop entries record nothing: readiness is ignored, and any value counts as
        // outside the drop zone.
        table.setFileDropReady = [](bool) {};
        table.isOutsideFileDropZone = [](double) { return true; };
        return table;
    }
    int count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }
};

// The cube is declared after the scheduler, the fakes, the flags and the vectors its hooks use,
// because members are built in this order and destroyed in reverse: the hooks never meet a member
// that is already gone. They capture this, so a Fixture must not be copied or moved; gripReady
// takes and returns a reference accordingly.
struct Fixture {
    ManualScheduler scheduler;
    FakePairing pairing;
    FakeSurface surface;
    bool reduceMotion = false;
    bool takesReturn = false;
    int dismissed = 0;
    int closed = 0;
    int closeRequests = 0;
    std::vector<QByteArray> released;
    std::vector<QByteArray> aborted;
    // The hooks are filled by position. Those that count closed, dismissed and closeRequests have
    // the same form, so swapping two of them would still compile and show up only in the counters.
    PhonePeerCube cube{scheduler, pairing,
                       PhoneCubeHooks{[this] { return surface.controls(); }, [this] { return reduceMotion; },
                                      [this] { ++closed; }, [this] { ++dismissed; }, [this] { ++closeRequests; },
                                      [this](const QByteArray& key, QPointF, double, double) { released.push_back(key); },
                                      [this](const QByteArray& key) {
                                          aborted.push_back(key);
                                          // No position is handed back, so after an abort the cube
                                          // gets nothing from the root to continue from.
                                          return std::optional<PhoneCubeHooks::Position>();
                                      },
                                      [this](const QByteArray&, QPointF, double, double) { return takesReturn; }}};

    // Due work runs without moving the clock, so what a test reads next belongs to the same
    // instant. The mode passed here is not stored in current; a test that calls setClosing() later
    // has to set both.
    void show(PhoneCubeMode mode, bool grip = true) {
        cube.appear({mode, false, std::nullopt, grip}, kFrame);
        scheduler.runDue();
    }
    void change() {
        cube.refresh();
        scheduler.runDue();
    }
    // The inputs are handed over as a whole, so the mode and the grip permission are repeated
    // beside the closing flag. With current left at Receiving, a sending test would close in the
    // wrong mode.
    void setClosing() {
        auto inputs = PhonePeerCube::Inputs{};
        inputs.mode = current;
        inputs.closing = true;
        inputs.allowsIncomingGrip = true;
        cube.setInputs(inputs);
        scheduler.runDue();
    }
    PhoneCubeMode current = PhoneCubeMode::Receiving;
    double now() const { return scheduler.now(); }
};

// The reveal comes 0.035 s after the offer: still hidden at 0.034, shown with its tap one
// millisecond later. The hidden centre is at 390 + 0.57 × 210.6 = 510.0; half the width is 105.3,
// so the left side of an upright cube would be at 404.7, past the edge at 390.
TEST(PhonePeerCube, AnOfferWaitsBeyondTheEdgeThenIsRevealedWithOneTapPerOffer) {
    Fixture f;
    f.show(PhoneCubeMode::Receiving);
    f.pairing.offerList = {offer(QStringLiteral("Ana phone"), 'a')};
    f.cube.refresh();
    const auto hidden = f.cube.cubePose(f.now());
    ASSERT_TRUE(hidden);
    EXPECT_DOUBLE_EQ(hidden->position.x(), 390 + 0.57 * kWidth) << "fully outside until revealed";
    EXPECT_TRUE(f.cube.incomingGripFrame().isEmpty()) << "not grippable yet";
    EXPECT_EQ(f.pairing.visible, QByteArray(32, 'a')) << "the model knows which offer shows";

    f.scheduler.advance(0.034);
    EXPECT_FALSE(f.cube.revealedIncoming());
    f.scheduler.advance(0.001);
    EXPECT_EQ(f.cube.revealedIncoming(), QByteArray(32, 'a'));
    EXPECT_EQ(f.surface.count("tap"), 1);
    EXPECT_FALSE(f.cube.incomingGripFrame().isEmpty());
    const double revealedAt = f.now();
    // cubePose takes the time as an argument, so two later moments of the slide are read here
    // without moving the clock or running a timer.
    const auto coming = f.cube.cubePose(revealedAt + 0.14);
    const auto rested = f.cube.cubePose(revealedAt + 0.28);
    EXPECT_GT(coming->position.x(), rested->position.x()) << "it eases in from beyond the edge";
    EXPECT_LT(coming->position.x(), 390 + 0.57 * kWidth);
    ASSERT_TRUE(rested->cue);
    EXPECT_EQ(rested->cue->kind, PhoneCubeCue::Kind::Receiving);
    EXPECT_EQ(rested->cue->name, QStringLiteral("Ana phone"));

    // Another offer is shown, then the first again: announced once only.
    f.pairing.offerList = {offer(QStringLiteral("Bo phone"), 'b'), offer(QStringLiteral("Ana phone"), 'a')};
    // Bo's first showing adds the second tap and Ana's return adds none, which makes 2 in all.
    // Each step of 0.05 s is longer than the 0.035 s wait, so a repeated tap would have had time
    // to fire.
    f.cube.pickOffer(QByteArray(32, 'b'));
    f.scheduler.advance(0.05);
    f.cube.pickOffer(QByteArray(32, 'a'));
    f.scheduler.advance(0.05);
    EXPECT_EQ(f.surface.count("tap"), 2);
}

// With the preview alone the scrim is 0; once the offer is there it is 0.62. The offer's key
// equals the preview's id, 32 bytes of 'a', and that ties it to the cube already on screen.
// Nothing here advances the clock, so a reveal that waited 0.035 s would fail.
TEST(PhonePeerCube, TheHeldPreviewsCubeIsRevealedAtOnceWhenItsOfferFollows) {
    Fixture f;
    pairing::HeldPreview held;
    held.id = QByteArray(32, 'a');
    held.pull = 0.6;
    held.pose = {128, 100};
    held.fraction = 0.3;
    f.cube.appear({PhoneCubeMode::Receiving, false, held, false}, kFrame);
    f.scheduler.runDue();
    EXPECT_TRUE(f.cube.isHeldPreview());
    EXPECT_DOUBLE_EQ(f.cube.scrimOpacity(f.now()), 0) << "touches pass through to the tabs";
    const auto pose = f.cube.cubePose(f.now());
    ASSERT_TRUE(pose);
    EXPECT_DOUBLE_EQ(pose->angle, -8) << "a sample without an angle is drawn at -8 degrees";
    EXPECT_DOUBLE_EQ(pose->width, kWidth) << "and without a width at the cube's";

    f.pairing.offerList = {offer(QStringLiteral("Ana phone"), 'a')};
    // These inputs drop the held preview and allow the grip in one step. The offer is put in the
    // list first, so the cube finds it as the preview ends.
    f.cube.setInputs({PhoneCubeMode::Receiving, false, std::nullopt, true});
    f.scheduler.runDue();
    EXPECT_EQ(f.cube.revealedIncoming(), QByteArray(32, 'a')) << "no wait for the cube already seen";
    EXPECT_DOUBLE_EQ(f.cube.scrimOpacity(f.now()), 0.62);
}

// The edge pose puts half of a 220 pt cube past the edge: 110 pt are hidden.
Fixture& gripReady(Fixture& f) {
    f.reduceMotion = true; // upright and still, so the grab's layout is the pose's
    f.show(PhoneCubeMode::Receiving);
    // A fraction of 0.5 puts the centre on the right edge, x = 390, and 0.5 of 844 puts it at y =
    // 422. The drags in the grip tests start from there.
    f.pairing.offerList = {offer(QStringLiteral("Ana phone"), 'a', Pose{0.5, 0.5, 220, kPhoneCubeAspect, 0})};
    // Under reduced motion the offer is revealed by this call alone, with no time advanced, so a
    // grip can begin at once.
    f.change();
    return f;
}

TEST(PhonePeerCube, AGripPulledHalfWayInAndLetGoAcceptsWithHalfThePull) {
    Fixture f;
    gripReady(f);
    ASSERT_EQ(f.cube.revealedIncoming(), QByteArray(32, 'a'));
    f.cube.handleIncomingPan(PhonePeerCube::PanState::Began, QPointF(0, 0));
    EXPECT_EQ(f.pairing.calls, std::vector<std::string>{"begin pull"});
    f.cube.handleIncomingPan(PhonePeerCube::PanState::Changed, QPointF(-30, 4));
    f.cube.handleIncomingPan(PhonePeerCube::PanState::Changed, QPointF(-55, 6));
    // Counted before the grip ends: -30 is short of the range, so the one call comes from reaching
    // -55.
    EXPECT_EQ(f.surface.count("threshold"), 1) << "the accept threshold fires once";
    f.cube.handleIncomingPan(PhonePeerCube::PanState::Ended, QPointF(-55, 6));

    ASSERT_FALSE(f.pairing.trackedPulls.empty());
    EXPECT_DOUBLE_EQ(f.pairing.trackedPulls.front(), 0.84) << "at rest the giver's pull";
    EXPECT_DOUBLE_EQ(f.pairing.trackedPulls.back(), 0.5);
    EXPECT_EQ(f.pairing.calls.back(), "accept");
    ASSERT_TRUE(f.pairing.acceptedPose);
    EXPECT_DOUBLE_EQ(f.pairing.acceptedPose->fraction, (390.0 - 335) / 220 + 0.5);
    EXPECT_DOUBLE_EQ(f.pairing.acceptedPose->y, (422.0 + 6) / 844);
    EXPECT_EQ(f.released, std::vector<QByteArray>{QByteArray(32, 'a')});
    EXPECT_FALSE(f.cube.cubePose(f.now())) << "the root flies the released cube";
    EXPECT_EQ(f.surface.invitations.back(), 0.5);

    // The pairing fails: the cube is taken back from the root and the offer shows again.
    f.pairing.isCompleting = true;
    // The offer stays in the list while isCompleting goes up and down, with a refresh at each
    // level. With a refresh only at the end, the cube would not see the flag up and could not tell
    // that the completion had stopped.
    f.change();
    f.pairing.isCompleting = false;
    f.change();
    EXPECT_EQ(f.aborted, std::vector<QByteArray>{QByteArray(32, 'a')});
    EXPECT_TRUE(f.cube.cubePose(f.now()));
}

// The feedback marks each crossing: into the accept or the decline range, back out of it, and in again.
TEST(PhonePeerCube, TheThresholdFeedbackFiresEachTimeTheGripLeavesOrReentersARange) {
    struct Case {
        const char* name;
        double past;
        double back;
    };
    // Each case goes in, out and in again: -55, -20, -55 for accepting and 12, 0, 12 for
    // declining. The counts are running totals, so 1, 2, 3 means one call at each crossing.
    for (const Case& c : {Case{"accept", -55, -20}, Case{"decline", 12, 0}}) {
        SCOPED_TRACE(c.name);
        Fixture f;
        gripReady(f);
        f.cube.handleIncomingPan(PhonePeerCube::PanState::Began, QPointF(0, 0));
        std::vector<int> fired;
        for (const double dx : {c.past, c.back, c.past}) {
            f.cube.handleIncomingPan(PhonePeerCube::PanState::Changed, QPointF(dx, 0));
            fired.push_back(f.surface.count("threshold"));
        }
        EXPECT_EQ(fired, (std::vector<int>{1, 2, 3}));
    }
}

// The end of a grip is judged by its own translation, not by the last change: both grips were last
// at -20, yet -54.9 settles, a tenth of a point short of accepting, and +10 declines. Settling
// leaves the offer in place, so the second grip can begin on the same fixture.
TEST(PhonePeerCube, AGripPushedBackDeclinesAndOneLetGoShortSettles) {
    Fixture f;
    gripReady(f);
    f.cube.handleIncomingPan(PhonePeerCube::PanState::Began, QPointF(0, 0));
    f.cube.handleIncomingPan(PhonePeerCube::PanState::Changed, QPointF(-20, 0));
    f.cube.handleIncomingPan(PhonePeerCube::PanState::Ended, QPointF(-54.9, 0));
    EXPECT_EQ(f.pairing.calls.back(), "cancel pull") << "settled";
    EXPECT_FALSE(f.cube.gripping());

    f.cube.handleIncomingPan(PhonePeerCube::PanState::Began, QPointF(0, 0));
    f.cube.handleIncomingPan(PhonePeerCube::PanState::Changed, QPointF(-20, 0));
    f.cube.handleIncomingPan(PhonePeerCube::PanState::Ended, QPointF(10, 0));
    EXPECT_EQ(f.pairing.calls.back(), "decline");
    EXPECT_EQ(f.surface.calls.back(), "drag completed");
}

// A leftward drag lowers the pull by its distance over 420: 20 points take it from 0.84 to about
// 0.792. Withdrawing needs more than 48 points, so 48 settles and 48.1 withdraws. The cube then
// stays gripped until the pairing reports the departure, and that report starts the sinking.
TEST(PhonePeerCube, TheSenderDragsItsParkedCubeBackToWithdrawIt) {
    Fixture f;
    f.current = PhoneCubeMode::Sending;
    f.pairing.parked = parkedOffer();
    f.show(PhoneCubeMode::Sending);
    EXPECT_DOUBLE_EQ(f.cube.scrimOpacity(f.now()), 0.87);
    f.cube.senderDragChanged(QPointF(-20, 0), QPointF(300, 400));
    EXPECT_EQ(f.surface.count("lift feedback"), 1);
    EXPECT_NEAR(*f.surface.invitations.back(), 0.84 - 20.0 / 420, 1e-12);
    f.cube.senderDragEnded(QPointF(-48, 0));
    EXPECT_EQ(f.pairing.calls, std::vector<std::string>{"cancel pull"}) << "exactly 48 pt settles";

    f.cube.senderDragChanged(QPointF(-48.1, 0), QPointF(250, 400));
    f.cube.senderDragEnded(QPointF(-48.1, 0));
    EXPECT_EQ(f.pairing.calls.back(), "withdraw");
    EXPECT_TRUE(f.cube.gripping()) << "held until the departure plays";

    // The departure takes the offer's id from parked, so it has to be built before parked is
    // reset. Both changes come before the refresh, so the cube sees them together.
    f.pairing.departed = pairing::Departure{QUuid::createUuid(), f.pairing.parked->offerId(), DepartureReason::Withdrawn,
                                            0.4, 0, true, std::nullopt};
    f.pairing.parked.reset();
    f.change();
    EXPECT_FALSE(f.cube.gripping());
    const auto sinking = f.cube.cubePose(f.now());
    ASSERT_TRUE(sinking);
    // The steps add up to 0.02 + 0.3 + 0.27 = 0.59 s. Dismissal falls at 0.02 + 0.56 = 0.58 s, so
    // it is still to come at 0.32 s and has happened by the end.
    f.scheduler.advance(0.02);
    f.scheduler.advance(0.3);
    EXPECT_GT(f.cube.cubePose(f.now())->position.y(), sinking->position.y()) << "it sinks";
    EXPECT_EQ(f.dismissed, 0);
    f.scheduler.advance(0.27);
    EXPECT_EQ(f.dismissed, 1);
}

TEST(PhonePeerCube, DeparturesEndTheViewAfterTheirOwnAnimations) {
    struct Case {
        DepartureReason reason;
        bool issue;
        double drift;     // of the sinking cube, in points
        double dismissAt; // seconds after the departure
    };
    const Case cases[] = {
        {DepartureReason::NoNearbyPhones, false, -std::min(0.9 * kWidth, 0.42 * 390), 0.02 + 0.56},
        {DepartureReason::Declined, false, 0, 0.02 + 0.56},
        {DepartureReason::Expired, false, 0, 0.02 + 0.32 + 0.24}, // fades and flies out instead
        {DepartureReason::Expired, true, 0, 0.02 + 0.32 + 0.56},
    };
    for (const auto& [reason, issue, drift, dismissAt] : cases) {
        Fixture f;
        f.current = PhoneCubeMode::Sending;
        f.pairing.parked = parkedOffer();
        f.show(PhoneCubeMode::Sending);
        const auto parkedAt = f.cube.cubePose(f.now());
        f.pairing.departed = pairing::Departure{QUuid::createUuid(), f.pairing.parked->offerId(), reason, 0.4, 0, true,
                                                std::nullopt};
        // The problem text is all that separates the two expiry cases: the reason is the same, but
        // a text delays the dismissal by another 0.32 s.
        f.pairing.problem = issue ? std::optional(QStringLiteral("Couldn’t connect. Try again.")) : std::nullopt;
        f.pairing.parked.reset();
        f.cube.refresh();
        const double departedAt = f.now();
        f.scheduler.runDue();
        f.scheduler.advanceTo(departedAt + dismissAt - 0.001);
        EXPECT_EQ(f.dismissed, 0) << static_cast<int>(reason);
        const auto late = f.cube.cubePose(f.now());
        ASSERT_TRUE(late);
        if (reason == DepartureReason::Expired) {
            // The centre is a whole width beyond the edge, so even the cube's left side is half a
            // width outside.
            EXPECT_NEAR(late->position.x(), 390 + late->width, 1e-6) << "flown out past the right edge";
        } else {
            EXPECT_NEAR(late->position.x() - parkedAt->position.x(), drift, 3) << "the wobble moves it a little";
        }
        f.scheduler.advanceTo(departedAt + dismissAt + kStep);
        EXPECT_EQ(f.dismissed, 1) << static_cast<int>(reason);
    }
}

// The receipt carries a time on the unixTime() clock, while the test measures the wait on now().
// The wait is the remaining time kept between 0 and 1 s: 5 becomes 1, 0.4 stays and -3 becomes 0.
// The fade follows it and dismissal comes 0.56 s after the wait, so at 1.56, 0.96 and 0.56 s.
TEST(PhonePeerCube, TheConfirmationWaitsForTheOtherPhonesCloseTimeButNeverMoreThanASecond) {
    struct Case {
        double closeIn; // seconds from now on the other phone's clock
        double wait;
    };
    const Case cases[] = {{5, 1}, {0.4, 0.4}, {-3, 0}};
    for (const auto& [closeIn, wait] : cases) {
        Fixture f;
        f.current = PhoneCubeMode::Sending;
        f.pairing.parked = parkedOffer();
        f.show(PhoneCubeMode::Sending);
        f.pairing.receipt = pairing::CubeReceipt{f.pairing.parked->offerId(), 0.4, true, std::nullopt,
                                                 f.scheduler.clock().unixTime() + closeIn};
        f.cube.refresh();
        const double confirmedAt = f.now();
        f.scheduler.runDue();
        f.scheduler.advanceTo(confirmedAt + wait - 0.001);
        EXPECT_DOUBLE_EQ(f.cube.closingOpacity(f.now()), 1) << closeIn;
        f.scheduler.advanceTo(confirmedAt + wait + 0.18);
        EXPECT_LT(f.cube.closingOpacity(f.now()), 1) << closeIn;
        f.scheduler.advanceTo(confirmedAt + wait + 0.56 - 0.001);
        EXPECT_EQ(f.dismissed, 0) << closeIn;
        f.scheduler.advanceTo(confirmedAt + wait + 0.56 + kStep);
        EXPECT_EQ(f.dismissed, 1) << closeIn;
    }
}

// Closing calls the closed hook and freezes what is on screen, so resetting parked afterwards
// cannot take the cube away in mid-fall. The fall is over after 0.016 + 0.42 s, with the cube's
// top at the frame's bottom edge, give or take a point, and its x unchanged.
TEST(PhonePeerCube, ClosingDropsTheCubeOutOfTheBottomOrHandsItBackAtOnce) {
    Fixture f;
    f.current = PhoneCubeMode::Sending;
    f.pairing.parked = parkedOffer();
    f.show(PhoneCubeMode::Sending);
    const auto parkedAt = f.cube.cubePose(f.now());
    f.setClosing();
    EXPECT_EQ(f.closed, 1);
    EXPECT_TRUE(f.cube.closingPresented());
    f.pairing.parked.reset(); // withdrawn by the close: the frozen presentation still shows the cube
    f.cube.refresh();
    f.scheduler.advance(0.016 + 0.42 + kStep);
    const auto fallen = f.cube.cubePose(f.now());
    ASSERT_TRUE(fallen);
    EXPECT_GE(fallen->position.y() - kWidth / 2, 844 - 1) << "out of the bottom edge";
    EXPECT_NEAR(fallen->position.x(), parkedAt->position.x(), 1e-9);
    EXPECT_EQ(f.dismissed, 1);

    Fixture back;
    back.current = PhoneCubeMode::Sending;
    back.takesReturn = true;
    back.pairing.parked = parkedOffer();
    back.show(PhoneCubeMode::Sending);
    // With takesReturn set, the return hook answers true, and the dismissal comes with no time
    // advanced and no fall to wait for.
    back.setClosing();
    EXPECT_EQ(back.dismissed, 1) << "the tab took its cube back: no fade";

    // A second close does nothing more.
    f.cube.setInputs({PhoneCubeMode::Sending, false, std::nullopt, true});
    // The closing flag was put back to false just before, so this is a new change to true and not
    // the same inputs repeated. The closed counter still stays at 1.
    f.setClosing();
    f.scheduler.advance(1);
    EXPECT_EQ(f.closed, 1);
}

// A refused choice hides the chooser for 0.4 s: 0.399 s is too early, and one more millisecond
// brings it back. It comes back only if there are phones left, which the second choice checks by
// emptying the list during the wait.
TEST(PhonePeerCube, TheChooserFollowsTheNearbyPhonesAndComesBackAfterARefusedChoice) {
    Fixture f;
    f.current = PhoneCubeMode::Sending;
    f.pairing.parked = parkedOffer();
    f.show(PhoneCubeMode::Sending);
    EXPECT_FALSE(f.cube.nearbyPickerPresented());
    pairing::NearbyPhone bo{QUuid::createUuid(), QStringLiteral("Bo phone"), QByteArray(32, 'b'), {}};
    pairing::NearbyPhone cy{QUuid::createUuid(), QStringLiteral("Cy phone"), QByteArray(32, 'c'), {}};
    f.pairing.choices = {bo, cy};
    f.change();
    EXPECT_TRUE(f.cube.nearbyPickerPresented());

    f.pairing.takesChoice = false;
    f.cube.chooseNearbyPhone(bo);
    EXPECT_FALSE(f.cube.nearbyPickerPresented());
    f.scheduler.advance(0.399);
    EXPECT_FALSE(f.cube.nearbyPickerPresented());
    f.scheduler.advance(0.001);
    EXPECT_TRUE(f.cube.nearbyPickerPresented()) << "back while phones remain";

    f.cube.chooseNearbyPhone(cy);
    f.pairing.choices.clear(); // the phones went
    f.change();
    f.scheduler.advance(0.5);
    EXPECT_FALSE(f.cube.nearbyPickerPresented()) << "not for phones that are gone";

    // One phone is enough to open the chooser. Cancelling it only asks for a close through the
    // hook; the closing itself reaches the cube as an input.
    f.pairing.choices = {bo};
    f.change();
    EXPECT_TRUE(f.cube.nearbyPickerPresented());
    f.cube.cancelNearbyPicker();
    EXPECT_EQ(f.closeRequests, 1);
}

// The picker keeps the order of offerList, and a new offer does not displace the one on show: Ana
// stays when Bo arrives. Offers are picked by their 32-byte key, and when the picked key leaves
// the list the first offer left takes its place.
TEST(PhonePeerCube, TheOfferPickerShowsOnlyWithTwoOffersAndOneShown) {
    Fixture f;
    f.show(PhoneCubeMode::Receiving);
    f.pairing.offerList = {offer(QStringLiteral("Ana phone"), 'a')};
    f.change();
    EXPECT_TRUE(f.cube.offerPicker().empty());
    f.pairing.offerList = {offer(QStringLiteral("Ana phone"), 'a'), offer(QStringLiteral("Bo phone"), 'b')};
    f.change();
    ASSERT_EQ(f.cube.offerPicker().size(), 2u);
    EXPECT_EQ(f.cube.offerPicker()[1].name, QStringLiteral("Bo phone"));
    EXPECT_EQ(f.cube.shownOfferKey(), QByteArray(32, 'a'));
    f.cube.pickOffer(QByteArray(32, 'b'));
    EXPECT_EQ(f.cube.shownOfferKey(), QByteArray(32, 'b'));
    f.pairing.offerList = {offer(QStringLiteral("Ana phone"), 'a')};
    f.change();
    EXPECT_EQ(f.cube.shownOfferKey(), QByteArray(32, 'a')) << "the picked offer went: the first shows";
}

} // namespace
} // namespace tavrin::cube
