/*
 * Drives a photo lift from press to end by sending hold, move and release events to a controller,
 * then reading back its stage, the calls the two fake sides recorded, the queued jobs and the
 * library's deletions. A press makes a lift that becomes held on the next turn; moves aim it at
 * the desktop on the left, the other phone on the right or the target at the bottom; a release
 * sends it, burns it or flies it back. Time passes when a test advances the scheduler, so the
 * stages in between can be inspected.
 */
#include "LiftFixture.h"

namespace tavrin::lift::testing {
namespace {

using gestures::GestureState;

class LiftGesture : public LiftFixture {};

TEST_F(LiftGesture, AHoldLiftsThePhotoWhichSettlesIntoHeldOnTheNextTurn) {
    // The press alone leaves the lift in Touching, and the settle() below is the turn that
    // promotes it. Both feedback calls are already made at the press.
    hold(0, {50, 350});
    ASSERT_TRUE(controller->lift());
    EXPECT_EQ(controller->lift()->stage, LiftStage::Touching);
    EXPECT_EQ(controller->lift()->source, tile(0));
    EXPECT_EQ(macSide.calls, (std::vector<std::string>{"lift feedback", "hold"}));
    settle();
    EXPECT_EQ(controller->lift()->stage, LiftStage::Held);
    ASSERT_TRUE(controller->lastAnimation());
    EXPECT_TRUE(controller->lastAnimation()->isSpring());

    // Another press while a lift exists starts nothing.
    const QUuid id = controller->lift()->id;
    // Comparing ids catches a second press that swaps the lift for a new one, which a check for
    // mere existence would miss.
    hold(1, {150, 350});
    EXPECT_EQ(controller->lift()->id, id);
}

TEST_F(LiftGesture, ATouchThatEndsBeforeTheNextTurnIsNeverPromoted) {
    hold(0, {50, 350});
    controller->discardLift();
    settle();
    EXPECT_FALSE(controller->lift());
}

// Two sideways distances matter. From 12 points the tavrin is fed the finger's x, and a drop on a
// side needs 24. So 200 to 190 feeds nothing, 200 to 188 feeds 188, 30 to 10 feeds 10 but returns
// after 20 points, and 30 to 6 goes to the Mac after exactly 24.
TEST_F(LiftGesture, TheSideRulesDecideTheRouteTheTavrinsFeedAndWhatAReleaseDoes) {
    enum class Outcome { Returns, ToMac, ToPhone };
    struct Case {
        const char* name;
        QPointF start;
        QPointF end;
        std::optional<double> tracked; // what the route's tavrin was fed
        Outcome outcome;
    };
    const Case cases[] = {
        {"under 12 sideways feeds nothing", {200, 350}, {190, 350}, std::nullopt, Outcome::Returns},
        {"12 sideways feeds the tavrin", {200, 350}, {188, 350}, 188, Outcome::Returns},
        {"ready tavrin on the left", {200, 350}, {40, 350}, 40, Outcome::ToMac},
        {"ready tavrin on the right", {200, 350}, {360, 350}, 360, Outcome::ToPhone},
        {"straight down is the Mac", {200, 350}, {200, 500}, std::nullopt, Outcome::Returns},
        {"full pull but under 24 sideways", {30, 350}, {10, 350}, 10, Outcome::Returns},
        {"full pull from 24 sideways", {30, 350}, {6, 350}, 6, Outcome::ToMac},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        macSide = FakeSide{true};
        phoneSide = FakeSide{false};
        hold(0, c.start);
        settle();
        moveTo(0, c.end);
        // No sideways travel counts as the desktop's route: for 200 to 200 the comparison is
        // false, so the straight-down row reads macSide and expects dragToPhone to be false.
        const bool right = c.end.x() > c.start.x();
        const auto& side = right ? phoneSide : macSide;
        // A drag below 12 points still reports to its side, with nullopt as the position, so there
        // must be an entry before back() is read.
        ASSERT_FALSE(side.tracked.empty());
        EXPECT_EQ(side.tracked.back(), c.tracked);
        EXPECT_EQ(controller->state().dragToPhone, right);
        // A move over a ready tavrin shows it ready; a release always reports not ready.
        EXPECT_EQ(side.count("ready"), c.outcome == Outcome::Returns ? 0 : 1);
        release(0, c.end);
        EXPECT_EQ(side.count("ready"), c.outcome == Outcome::Returns ? 0 : 1);
        switch (c.outcome) {
        case Outcome::Returns:
            ASSERT_TRUE(controller->lift());
            EXPECT_EQ(controller->lift()->stage, LiftStage::Returning);
            EXPECT_TRUE(outgoing->jobs().empty());
            break;
        case Outcome::ToMac:
        case Outcome::ToPhone:
            EXPECT_FALSE(controller->lift());
            ASSERT_EQ(outgoing->jobs().size(), 1u);
            EXPECT_EQ(outgoing->jobs()[0].toPhone, c.outcome == Outcome::ToPhone);
            EXPECT_EQ(controller->state().releasedTiles.size(), 1u);
            break;
        }
        // A release ends the hold of both routes and reports no ready state.
        EXPECT_EQ(macSide.calls.back(), "end hold");
        EXPECT_EQ(phoneSide.calls.back(), "end hold");
        outgoing->cancel(std::nullopt);
        scheduler.advance(1);
    }
}

// Downward travel counts here, unlike the sideways measure that feeds a tavrin: 11 points leave
// the flag unset, 12 set it, and coming back to the start does not clear it.
TEST_F(LiftGesture, DraggedIsSetFromTwelvePointsAndStaysSet) {
    hold(0, {200, 350});
    settle();
    moveTo(0, {200, 361});
    EXPECT_FALSE(controller->lift()->hasDragged);
    moveTo(0, {200, 362});
    EXPECT_TRUE(controller->lift()->hasDragged);
    moveTo(0, {200, 350});
    EXPECT_TRUE(controller->lift()->hasDragged);
}

// The finger goes from 200 to 40 and then to 360, changing route within one move. The desktop's
// preview has to go as the phone's starts, or both peers would show the card.
TEST_F(LiftGesture, CrossingTheStartColumnClosesTheRouteBeingLeft) {
    hold(0, {200, 350});
    settle();
    moveTo(0, {40, 350});
    EXPECT_TRUE(macLink.preview);
    moveTo(0, {360, 350});
    EXPECT_FALSE(macLink.preview);
    EXPECT_TRUE(phoneLink.preview);
    EXPECT_EQ(std::vector<std::string>(macSide.calls.end() - 2, macSide.calls.end()),
              (std::vector<std::string>{"end hold", "cancel"}));
}

TEST_F(LiftGesture, ALiftDroppedWhileAimedAtASideLetsGoOfThatSide) {
    for (const bool towardPhone : {false, true}) {
        SCOPED_TRACE(towardPhone ? "toward the phone" : "toward the desktop");
        cubeID = QStringLiteral("P1"); // P0 is an ordinary photo
        make();
        macSide = FakeSide{true};
        phoneSide = FakeSide{false};
        FakeSide& aimed = towardPhone ? phoneSide : macSide;
        FakeLiftLink& link = towardPhone ? phoneLink : macLink;
        hold(0, {200, 350});
        settle();
        moveTo(0, {towardPhone ? 360.0 : 40.0, 350});
        ASSERT_TRUE(link.preview);
        macSide.calls.clear();
        phoneSide.calls.clear();

        controller->discardLift();
        EXPECT_FALSE(controller->lift());
        EXPECT_FALSE(link.preview) << "the peer's live preview goes";
        EXPECT_EQ(aimed.count("cancel"), 1) << "the lit edge closes";
        EXPECT_EQ(macSide.count("end hold") + phoneSide.count("end hold"), 2) << "no hold's feedback goes on";
        EXPECT_EQ(macSide.count("bottom off"), 1);
    }

    // A pairing cube held toward the other phone stops streaming its held preview there.
    std::vector<std::optional<preview::PairingCubeSide>> pairingPreviews;
    hooks.trackPairingPreview = [&](std::optional<preview::PairingCubeSide> side, double,
                                    std::optional<link::TavrinFilePreview::Pose>) { pairingPreviews.push_back(side); };
    make();
    // P1 is still the cube from the loop above. With this route unpaired its preview goes through
    // trackPairingPreview, where a side of nullopt is the signal that it has ended.
    phoneLink.paired = false;
    hold(1, {200, 350});
    settle();
    moveTo(1, {360, 350});
    ASSERT_EQ(pairingPreviews.back(), preview::PairingCubeSide::Phone);
    controller->discardLift();
    EXPECT_EQ(pairingPreviews.back(), std::nullopt);
}

// Above a pull of 0.06 the target engages, and from 0.75 a release burns. Solved for y the limits
// lie at 717.24 and 754.5, so 717.2 and 717.3 straddle the first, 750 and 755 the second. Between
// them, as at 750, the target engages but the photo returns.
TEST_F(LiftGesture, TheBottomTargetEngagesAboveSixHundredthsAndBurnsFromThreeQuarters) {
    // With a 34-point footer the pull is (y - 714) / 54 near the bottom of an 800-point tab.
    struct Case {
        double y;
        bool queueBusy;
        bool engaged;
        bool burns;
    };
    const Case cases[] = {
        {717.2, false, false, false}, // 0.059
        {717.3, false, true, false},  // 0.061
        {750, false, true, false},    // 0.667
        {755, false, true, true},     // 0.759
        {790, true, false, false},    // a send is waiting: never a burn
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        make();
        macSide.calls.clear();
        if (c.queueBusy) {
            // At 790 the pull is 76 / 54, about 1.41, well past both limits, so it is the waiting
            // send that refuses the burn. The assertion makes sure a send really is under way.
            makeQueueBusy();
            ASSERT_NE(outgoing->phase(), outgoing::PhoneOutgoingTransfer::Phase::Idle);
        }
        hold(0, {200, 350});
        settle();
        moveTo(0, {200, c.y});
        EXPECT_EQ(macSide.count("hold bottom") > 0, c.engaged);
        EXPECT_EQ(macSide.count("bottom") > 0, c.engaged);
        release(0, {200, c.y});
        EXPECT_EQ(macSide.count("release bottom"), c.burns ? 1 : 0);
        EXPECT_EQ(controller->lift()->stage, c.burns ? LiftStage::Burning : LiftStage::Returning);
        outgoing->cancel(std::nullopt);
        scheduler.advance(1);
    }
}

// A hold the window cancels (a lost grab) ends the held photo's feedback on both sides, the desktop's
// included, whether it was aimed at the desktop or over the bottom target.
TEST_F(LiftGesture, ACancelledHoldEndsTheHeldFeedbackOfBothSides) {
    struct Case {
        const char* what;
        QPointF at;
        const char* held;
    };
    const Case cases[] = {
        {"toward the desktop", {40, 350}, "hold"},
        {"toward the phone", {360, 350}, "hold"},
        {"over the bottom target", {200, 750}, "hold bottom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make();
        macSide.calls.clear();
        phoneSide.calls.clear();
        hold(0, {200, 350});
        settle();
        moveTo(0, c.at);
        ASSERT_GT(macSide.count(c.held) + phoneSide.count(c.held), 0);
        macSide.calls.clear();
        phoneSide.calls.clear();
        controller->handleHold({GestureState::Cancelled, c.at}, asset(0), {}, tile(0), bounds);
        EXPECT_EQ(macSide.count("end hold"), 1);
        EXPECT_EQ(phoneSide.count("end hold"), 1);
    }
}

// The release at 780, a pull of about 1.22, hands the lift over to the deletion. Late end states
// of the gesture must be ignored from then on, or the cards would fly back while their photo was
// being deleted.
TEST_F(LiftGesture, ACancelledHoldDuringABurnNeitherReturnsTheCardsNorStopsTheDeletion) {
    hold(0, {200, 350});
    settle();
    moveTo(0, {200, 780});
    release(0, {200, 780});
    ASSERT_EQ(controller->lift()->stage, LiftStage::Burning);
    for (const auto state : {GestureState::Cancelled, GestureState::Failed}) {
        controller->handleHold({state, {200, 780}}, asset(0), {}, tile(0), bounds);
        EXPECT_EQ(controller->lift()->stage, LiftStage::Burning);
    }
    ASSERT_EQ(macSide.bottomDrops.size(), 1u);
    // The side answers a drop through the callback it was given. True moves the lift from Burning
    // to ConfirmingDeletion, a stage that must ignore a cancelled hold as well.
    macSide.bottomDrops[0](true);
    EXPECT_EQ(controller->lift()->stage, LiftStage::ConfirmingDeletion);
    controller->handleHold({GestureState::Cancelled, {200, 780}}, asset(0), {}, tile(0), bounds);
    scheduler.advance(1);
    EXPECT_EQ(library.deletions, (std::vector<QStringList>{{QStringLiteral("P0")}}));
    EXPECT_FALSE(controller->lift());
    EXPECT_TRUE(controller->state().recoveryToast);
}

// The rows stop at different points: the drop is refused, the user declines, or the library
// reports an error. The cards return and deletingAssets is emptied each time, but a deletionIssue
// is left by the library's error alone.
TEST_F(LiftGesture, ARefusedDropOrADeclinedConfirmationReturnsTheCards) {
    struct Case {
        bool accepted;
        std::optional<photostore::PhotoError> error;
        bool issue;
    };
    const Case cases[] = {{false, std::nullopt, false},
                          {true, photostore::PhotoError::UserCancelled, false},
                          {true, photostore::PhotoError::ChangeNotSupported, true}};
    for (const auto& c : cases) {
        make();
        // The callback read with at(0) below has to be this case's own.
        macSide.bottomDrops.clear();
        library.deletionError = c.error;
        hold(0, {200, 350});
        settle();
        release(0, {200, 780});
        macSide.bottomDrops.at(0)(c.accepted);
        // A return flight is over within half a second, so advancing a whole second here would
        // leave no Returning stage to check.
        scheduler.runDue();
        ASSERT_TRUE(controller->lift());
        EXPECT_EQ(controller->lift()->stage, LiftStage::Returning);
        EXPECT_TRUE(controller->state().deletingAssets.isEmpty());
        EXPECT_EQ(controller->state().deletionIssue.has_value(), c.issue);
        scheduler.advance(1);
    }
}

// P1 to P29 are offered twice each, after the lead itself. The lead and the repeats are ignored
// and the first 23 others are kept, so P23 is last and P24 to P29 are turned away. With its lead,
// a drag carries at most 24 photos.
TEST_F(LiftGesture, AStackTakesTwentyThreeCompanionsOnceEachNeverTheLead) {
    hold(0, {200, 350});
    settle();
    controller->addToStack(asset(0), {}, tile(0));
    for (int i = 1; i < 30; ++i) {
        controller->addToStack(asset(i), {}, tile(i));
        controller->addToStack(asset(i), {}, tile(i));
    }
    ASSERT_EQ(controller->lift()->stack.size(), 23u);
    EXPECT_EQ(controller->lift()->stack.back().asset->localIdentifier, QStringLiteral("P23"));
    EXPECT_TRUE(controller->lift()->hasAddedToStack);
    EXPECT_FALSE(controller->lift()->stack[0].joined);
    settle();
    EXPECT_TRUE(controller->lift()->stack[0].joined);
}

// With P3, P1 and P2 selected, pressing P1 stacks P3 alone: P1 is the lead, and P2 is still
// leaving because no time passes after its release. Companions from the selection are joined from
// the press on, whereas tapped ones wait a turn.
TEST_F(LiftGesture, ASelectedPhotoLiftsTheSelectionWithoutPhotosAlreadyLeaving) {
    controller->addToStack(asset(1), {}, tile(1)); // no lift: nothing
    EXPECT_FALSE(controller->lift());
    // P2 leaves first.
    hold(2, {200, 350});
    settle();
    release(2, {40, 350});
    ASSERT_EQ(controller->state().releasedTiles.size(), 1u);
    std::vector<SelectedPhoto> selected;
    for (int i : {3, 1, 2}) {
        selected.push_back({QUuid::createUuid(), asset(i), {}});
    }
    controller->setSelectedPhotos(selected);
    hold(1, {150, 350});
    ASSERT_EQ(controller->lift()->stack.size(), 1u);
    EXPECT_EQ(controller->lift()->stack[0].asset->localIdentifier, QStringLiteral("P3"));
    EXPECT_TRUE(controller->lift()->stack[0].joined);
    EXPECT_TRUE(controller->selection(QStringLiteral("P2")).empty());
    EXPECT_TRUE(controller->selection(QStringLiteral("P5")).empty());
}

TEST_F(LiftGesture, ThePoseSentToThePeerStaysInsideTheRangesTheLinkTakes) {
    // The sizes cover two extreme strips, an ordinary portrait and no image at all, and the points
    // run from far outside the window to its middle. All 40 combinations must still give a valid
    // pose.
    const QPointF points[] = {{-5000, -5000}, {0, 0}, {200, 400}, {5000, 5000}, {399, 799}};
    const QSize images[] = {{1, 1000}, {1000, 1}, {300, 400}, {0, 0}};
    for (const QSize size : images) {
        for (const bool toPhone : {false, true}) {
            for (const QPointF at : points) {
                Lift lift;
                lift.image = size.isEmpty() ? QImage() : picture(size.width(), size.height());
                lift.source = QRectF(0, 0, 100, 100);
                lift.location = at;
                const auto pose = controller->heldPose(lift, bounds, toPhone);
                EXPECT_TRUE(pose.isValid()) << at.x() << " " << size.width();
            }
        }
    }
    // A finger on the edge of its route puts the card's centre on that edge, and a card's width short
    // of it half a card inside: measured from the left edge toward the desktop, from the right one
    // toward the other phone.
    for (const bool toPhone : {false, true}) {
        SCOPED_TRACE(toPhone ? "toward the phone" : "toward the desktop");
        Lift centred;
        centred.source = QRectF(0, 0, 100, 100);
        centred.location = {toPhone ? bounds.right() : bounds.left(), 400};
        const auto pose = controller->heldPose(centred, bounds, toPhone);
        // The fraction counts card widths across the route's edge: 0.5 with the centre on the
        // edge, and 1 less for each width inward, which gives the -0.5 below. The y is a share of
        // the height, 400 of 800.
        EXPECT_DOUBLE_EQ(pose.fraction, 0.5);
        EXPECT_DOUBLE_EQ(pose.y, 0.5);
        EXPECT_DOUBLE_EQ(pose.angle, -8);
        Lift inside = centred;
        inside.location.rx() += toPhone ? -pose.width : pose.width;
        EXPECT_DOUBLE_EQ(controller->heldPose(inside, bounds, toPhone).fraction, -0.5);
    }
}

TEST_F(LiftGesture, AReleaseNowhereFliesBackToTheTileLandsAndClears) {
    hold(0, {200, 350});
    settle();
    controller->addToStack(asset(1), {}, tile(1));
    // With its tile gone from the screen the companion gets no destination, while the lead keeps
    // its own, so a return has to cope with both.
    tiles.frames.erase(QStringLiteral("P1"));
    release(0, {200, 400});
    ASSERT_EQ(controller->lift()->stage, LiftStage::Returning);
    EXPECT_EQ(controller->lift()->destination, tile(0));
    EXPECT_FALSE(controller->lift()->stack[0].destination);
    // The flight lands between 0.29 and 0.31 seconds after the release, and the lift is cleared by
    // 0.43. Landing and clearing are separate steps, so for a moment a lift exists with `landed`
    // set.
    scheduler.advance(0.29);
    EXPECT_FALSE(controller->lift()->landed);
    scheduler.advance(0.02);
    EXPECT_TRUE(controller->lift()->landed);
    scheduler.advance(0.12);
    EXPECT_FALSE(controller->lift());
}

} // namespace
} // namespace tavrin::lift::testing
