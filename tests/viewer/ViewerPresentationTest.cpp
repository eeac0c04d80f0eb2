#include "ViewerFixture.h"

namespace tavrin::viewer::testing {
namespace {

using gestures::GestureState;
using lift::LiftStage;

class ViewerPresentationTest : public ViewerFixture {};

TEST_F(ViewerPresentationTest, ATappedTileZoomsOpenAndTheChromeGoesAsTheZoomStarts) {
    open(1);
    ASSERT_TRUE(presentation->isOpen());
    EXPECT_EQ(frozen, 1);
    EXPECT_TRUE(presentation->opening());
    EXPECT_TRUE(presentation->isMoving());
    EXPECT_FALSE(presentation->showsChrome());
    EXPECT_TRUE(chrome.empty()); // waits for the zoom
    EXPECT_EQ(presentation->backdropOpacity(), 0);

    // The first page's canvas claims the opening once it is on screen.
    const auto page = pageAt(*presentation->viewer(), 1);
    ASSERT_TRUE(page && page->opening);
    ZoomCanvas first(scheduler, frames);
    first.configure({}, QRectF(0, 250, 400, 300), 0, page->opening);
    first.setInWindow(true);
    scheduler.runDue();
    ASSERT_EQ(chrome.size(), 1u);
    EXPECT_EQ(chrome[0].opacity, 0);
    EXPECT_NEAR(chrome[0].duration, 0.21, 1e-9); // a still photo's zoom
    scheduler.advance(0.105);
    EXPECT_GT(presentation->backdropOpacity(), 0);
    EXPECT_LT(presentation->backdropOpacity(), 1);
    scheduler.advance(0.11);
    EXPECT_FALSE(presentation->opening());
    EXPECT_EQ(presentation->backdropOpacity(), 1);
    EXPECT_TRUE(presentation->showsChrome());
}

TEST_F(ViewerPresentationTest, WithoutAPictureAnEmptyTileOrUnderReduceMotionItOpensAtOnce) {
    const auto opensAtOnce = [this](double chromeDuration) {
        ASSERT_TRUE(presentation->isOpen());
        EXPECT_FALSE(presentation->opening());
        EXPECT_FALSE(presentation->viewer()->opening);
        EXPECT_EQ(presentation->backdropOpacity(), 1);
        ASSERT_FALSE(chrome.empty());
        EXPECT_EQ(chrome.back().opacity, 0);
        EXPECT_NEAR(chrome.back().duration, chromeDuration, 1e-9);
        presentation->clear();
    };
    open(1, false);
    opensAtOnce(0.21);
    presentation->openViewer(assets, 1, asset(1), lift::testing::picture(10, 10), QRectF());
    opensAtOnce(0.21);
    open(3, false); // a video opens over 0.36 s
    opensAtOnce(0.36);
    reduceMotion = true;
    open(1);
    opensAtOnce(0.16 * 0.21 / 0.36);
}

TEST_F(ViewerPresentationTest, TheChromeFollowsThePullAndAShortReleaseSnapsBack) {
    open(1, false);
    drag(GestureState::Began, {0, 20});
    drag(GestureState::Changed, {10, 57.5});
    EXPECT_TRUE(presentation->rounding());
    EXPECT_DOUBLE_EQ(chrome.back().opacity, 0.5);
    EXPECT_EQ(chrome.back().duration, 0);
    EXPECT_FALSE(presentation->showsChrome());
    EXPECT_EQ(presentation->motion(bounds, 38).cornerRadius, 38);

    drag(GestureState::Ended, {10, 114}, {0, 100});
    EXPECT_TRUE(presentation->isOpen());
    EXPECT_FALSE(presentation->rounding());
    EXPECT_DOUBLE_EQ(chrome.back().opacity, 0);
    EXPECT_DOUBLE_EQ(chrome.back().duration, 0.24);
    scheduler.advance(2);
    EXPECT_TRUE(presentation->offset().isNull());
    EXPECT_TRUE(presentation->showsChrome());

    // A cancelled drag snaps back too; while a camera photo is saved the viewer does not move at all.
    drag(GestureState::Changed, {0, 200});
    drag(GestureState::Cancelled, {0, 200});
    scheduler.advance(2);
    EXPECT_TRUE(presentation->isOpen());
    savingCapture = true;
    drag(GestureState::Changed, {0, 200});
    drag(GestureState::Ended, {0, 200}, {0, 2000});
    EXPECT_TRUE(presentation->offset().isNull());
    EXPECT_TRUE(presentation->isOpen());
}

// The grid shows through the backdrop as the photo is pulled, down to a fifth of it from 115 points; a
// snap back covers it again with the photo. Reduce Motion keeps the photo still, not the backdrop.
TEST_F(ViewerPresentationTest, TheBackdropFadesAsThePhotoIsPulledAndReturnsWithASnapBack) {
    struct Case {
        double pull;
        double backdrop;
    };
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduce motion" : "motion");
        reduceMotion = reduced;
        open(1, false);
        for (const Case& each : {Case{0, 1}, Case{28.75, 0.8}, Case{57.5, 0.6}, Case{-115, 0.2}, Case{300, 0.2}}) {
            drag(GestureState::Changed, {15, each.pull});
            EXPECT_NEAR(presentation->backdropOpacity(), each.backdrop, 1e-9) << "pulled " << each.pull;
        }
        drag(GestureState::Ended, {15, 100}, {0, -100});
        EXPECT_LT(presentation->backdropOpacity(), 1) << "it comes back with the photo";
        scheduler.advance(2);
        EXPECT_DOUBLE_EQ(presentation->backdropOpacity(), 1);
        presentation->clear();
    }
}

TEST_F(ViewerPresentationTest, AFarPullFliesThePhotoIntoItsTileThenClearsTheViewer) {
    open(1, false);
    showPage(1);
    drag(GestureState::Changed, {0, 200});
    drag(GestureState::Ended, {0, 200}, {0, 5000});
    const auto& lift = controller->lift();
    ASSERT_TRUE(lift && lift->dismissalFlight);
    EXPECT_EQ(lift->stage, LiftStage::Returning);
    EXPECT_EQ(lift->asset, QStringLiteral("P1"));
    EXPECT_EQ(lift->dismissalFlight->destination, tile(1));
    // Capped at 2200 pt/s, at the speed of a still photo.
    EXPECT_NEAR(lift->dismissalFlight->duration, 0.34 / 1.2, 1e-9);
    EXPECT_NEAR(lift->dismissalFlight->velocity.height(), 2200, 1e-9);
    // Shrunk as the drag held it (0.75 of the fitted 400 x 300 at 200 of 288 points), 0.82 of the pull lower.
    EXPECT_NEAR(lift->source.width(), 300, 1e-9);
    EXPECT_NEAR(lift->start.y(), 400 + 0.82 * 200, 1e-9);
    EXPECT_TRUE(presentation->dismissing());
    EXPECT_TRUE(presentation->hidesPhotos());
    EXPECT_DOUBLE_EQ(chrome.back().opacity, 1);
    EXPECT_NEAR(chrome.back().duration, 0.26 / 1.2, 1e-9);

    scheduler.advance(0.27);
    EXPECT_TRUE(controller->lift());
    scheduler.advance(0.02);
    EXPECT_FALSE(controller->lift());
    EXPECT_FALSE(presentation->isOpen());
    EXPECT_FALSE(presentation->dismissing());
}

TEST_F(ViewerPresentationTest, WithoutAVisibleTileAPictureOrMotionThePhotoIsFlungAway) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"tile scrolled away", [this] { tiles.frames.erase(QStringLiteral("P1")); showPage(1); }},
        {"page without a picture", [] {}},
        {"reduce motion", [this] { reduceMotion = true; showPage(1); }},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        open(1, false);
        each.arrange();
        drag(GestureState::Changed, {40, -100});
        drag(GestureState::Ended, {40, -100}, {0, -900});
        EXPECT_FALSE(controller->lift());
        EXPECT_TRUE(presentation->dismissing());
        scheduler.advance(0.2 / 1.2 + 1e-6);
        EXPECT_FALSE(presentation->isOpen());
        reduceMotion = false;
        tiles.frames[QStringLiteral("P1")] = QRectF(100, 300, 100, 100);
    }
}

TEST_F(ViewerPresentationTest, AFlingGoesOffScreenInTheDirectionOfThePull) {
    open(1, false);
    tiles.frames.erase(QStringLiteral("P1"));
    drag(GestureState::Changed, {40, -100});
    drag(GestureState::Ended, {40, -100}, {0, -900});
    scheduler.advance(0.2 / 1.2 - 1e-6);
    EXPECT_NEAR(presentation->offset().width(), 50, 0.5);
    EXPECT_NEAR(presentation->offset().height(), -185, 0.5);
}

TEST_F(ViewerPresentationTest, TheSelectionTakesTwentyFourInOrderAndSaysWhenFull) {
    tiles.images[QStringLiteral("P0")] = lift::testing::picture(50, 50);
    library.thumbnails[QStringLiteral("P1")] = lift::testing::picture(60, 60);
    open(0, false);
    for (int i = 0; i < 24; ++i) {
        presentation->didPage(asset(i));
        if (i == 2) {
            showPage(2);
        }
        presentation->togglePhoto(asset(i));
        EXPECT_EQ(presentation->selectionNumber(), i + 1);
    }
    const auto& selected = controller->state().selectedPhotos;
    ASSERT_EQ(selected.size(), 24u);
    // The tile's picture, else the cached thumbnail, else the page's picture made small.
    EXPECT_EQ(selected[0].thumbnail.width(), 50);
    EXPECT_EQ(selected[1].thumbnail.width(), 60);
    EXPECT_EQ(selected[2].thumbnail.width(), 360);
    EXPECT_TRUE(selected[3].thumbnail.isNull());

    presentation->didPage(asset(24));
    presentation->togglePhoto(asset(24));
    EXPECT_TRUE(presentation->reachedSelectionLimit());
    EXPECT_EQ(presentation->selectionNumber(), 0);
    EXPECT_EQ(ViewerPresentation::selectionLimitText(), QStringLiteral("You can select up to 24 items."));
    presentation->dismissSelectionLimit();
    EXPECT_FALSE(presentation->reachedSelectionLimit());

    // Deselecting one makes room.
    presentation->didPage(asset(5));
    presentation->togglePhoto(asset(5));
    EXPECT_EQ(controller->state().selectedPhotos.size(), 23u);
    presentation->didPage(asset(24));
    presentation->togglePhoto(asset(24));
    EXPECT_EQ(presentation->selectionNumber(), 24);
}

TEST_F(ViewerPresentationTest, TapsSelectOnlyTheDisplayedPhotoOfAViewerAtRest) {
    open(1);
    presentation->togglePhoto(asset(1)); // still opening
    EXPECT_TRUE(controller->state().selectedPhotos.empty());

    presentation->clear();
    open(1, false);
    presentation->togglePhoto(asset(2)); // not the page shown
    drag(GestureState::Changed, {0, 30});
    presentation->togglePhoto(asset(1)); // displaced
    drag(GestureState::Ended, {0, 30});
    scheduler.advance(2);
    EXPECT_TRUE(controller->state().selectedPhotos.empty());

    hold(1, QPointF(150, 350));
    presentation->togglePhoto(asset(1)); // a lift exists
    EXPECT_TRUE(controller->state().selectedPhotos.empty());
    EXPECT_FALSE(presentation->canSelect());
}

TEST_F(ViewerPresentationTest, ClosingAVideoPlaysAtNormalSpeed) {
    open(3, false);
    EXPECT_EQ(presentation->closingSpeed(), 1.0);
    EXPECT_TRUE(presentation->displaysVideo());
    presentation->playVideo();
    EXPECT_TRUE(presentation->showsVideoPlayer());
    ASSERT_TRUE(presentation->videoPlayer());
    presentation->closeVideo();
    EXPECT_FALSE(presentation->videoPlayer());
    presentation->didPage(asset(4));
    EXPECT_EQ(presentation->closingSpeed(), 1.2);
    presentation->playVideo(); // not a video
    EXPECT_FALSE(presentation->showsVideoPlayer());
}

TEST_F(ViewerPresentationTest, NoLiftStartsWhileTheViewerOpensOrIsDragged) {
    open(1);
    hold(1, QPointF(150, 350));
    EXPECT_FALSE(controller->lift());
    presentation->clear();
    open(1, false);
    drag(GestureState::Changed, {0, 40});
    hold(1, QPointF(150, 350));
    EXPECT_FALSE(controller->lift());
    drag(GestureState::Ended, {0, 40});
    scheduler.advance(2);
    hold(1, QPointF(150, 350));
    ASSERT_TRUE(controller->lift());
    // The chrome comes back while the photo is carried out.
    EXPECT_DOUBLE_EQ(chrome.back().opacity, 1);
    EXPECT_DOUBLE_EQ(chrome.back().duration, 0.18);
}

TEST_F(ViewerPresentationTest, ALiftDroppedAsItClosesTheViewerClosesItAtOnce) {
    const QRectF page(0, 250, 400, 300);
    const std::function<void()> closings[] = {
        // The flight of a viewer pulled far.
        [this] {
            showPage(1);
            drag(GestureState::Changed, {0, 200});
            drag(GestureState::Ended, {0, 200}, {0, 5000});
        },
        // A return to the grid that closes the viewer.
        [this, page] {
            controller->handleHold({GestureState::Began, {200, 400}}, asset(1), lift::testing::picture(40, 30), page,
                                   bounds);
            settle();
            moveTo(1, QPointF(200, 450));
            release(1, QPointF(200, 450));
        },
    };
    for (const auto& closing : closings) {
        open(1, false);
        closing();
        ASSERT_TRUE(controller->lift());
        ASSERT_TRUE(presentation->dismissing());

        // The tab went away (a tab switch, a file arriving, the background).
        controller->discardLift();
        EXPECT_FALSE(controller->lift());
        EXPECT_FALSE(presentation->isOpen());
        EXPECT_FALSE(presentation->dismissing());
        scheduler.advance(1);
        EXPECT_FALSE(presentation->isOpen());

        // The next viewer opens at rest and its photo can be lifted.
        open(2, false);
        EXPECT_FALSE(presentation->dismissing());
        EXPECT_TRUE(presentation->canSelect());
        controller->handleHold({GestureState::Began, {200, 400}}, asset(2), lift::testing::picture(40, 30), page,
                               bounds);
        EXPECT_TRUE(controller->lift());
        controller->discardLift();
        presentation->clear();
    }
}

// A photo held out of a viewer that stays open, and dropped because the tab went away (a file arriving
// selects Files), leaves the viewer as a lift going back into it would: the app's chrome hidden again.
TEST_F(ViewerPresentationTest, ALiftDroppedOverAViewerThatStaysHidesTheChromeAgain) {
    open(1, false);
    hold(1, QPointF(150, 350));
    settle();
    ASSERT_TRUE(controller->lift());
    ASSERT_DOUBLE_EQ(chrome.back().opacity, 1);
    controller->discardLift();
    EXPECT_FALSE(controller->lift());
    ASSERT_TRUE(presentation->isOpen());
    EXPECT_DOUBLE_EQ(chrome.back().opacity, 0);
    EXPECT_DOUBLE_EQ(chrome.back().duration, 0) << "at once: nothing moves back";
}

TEST_F(ViewerPresentationTest, TheGridShowsThroughAndTakesTheTouchesWhileTheTabSaysSo) {
    open(1, false);
    EXPECT_DOUBLE_EQ(presentation->backdropOpacity(), 1);
    EXPECT_FALSE(presentation->passesTouchesToGrid());
    presentation->setGridRevealed(true);
    EXPECT_TRUE(presentation->passesTouchesToGrid());
    scheduler.advance(0.09);
    EXPECT_NEAR(presentation->backdropOpacity(), 0.5, 0.01) << "an ease in and out of 0.18 s";
    scheduler.advance(0.09);
    EXPECT_DOUBLE_EQ(presentation->backdropOpacity(), 0);
    presentation->setGridRevealed(false);
    scheduler.advance(0.18);
    EXPECT_DOUBLE_EQ(presentation->backdropOpacity(), 1);

    // Closing uncovers the grid the photo flies into, or is flung over.
    showPage(1);
    drag(GestureState::Changed, {0, 200});
    drag(GestureState::Ended, {0, 200}, {0, 5000});
    ASSERT_TRUE(controller->lift() && controller->lift()->dismissalFlight);
    EXPECT_DOUBLE_EQ(presentation->backdropOpacity(), 0);
    scheduler.advance(1);
    open(2, false);
    EXPECT_DOUBLE_EQ(presentation->backdropOpacity(), 1) << "a new viewer covers the grid again";
    presentation->dismissViewer(bounds, 38, {});
    scheduler.advance(0.1 / 1.2);
    EXPECT_GT(presentation->backdropOpacity(), 0);
    EXPECT_LT(presentation->backdropOpacity(), 1);
    // Nothing passes to the grid once the viewer is gone, whatever the tab said last.
    presentation->setGridRevealed(true);
    scheduler.advance(1);
    EXPECT_FALSE(presentation->passesTouchesToGrid());
}

TEST_F(ViewerPresentationTest, APhotoSentOutOfTheViewerOrHandedToCubePairingClosesIt) {
    const QRectF page(0, 250, 400, 300);
    const auto liftIntoEdge = [&](int photo, bool toPhone) {
        open(photo, false);
        ASSERT_TRUE(presentation->isOpen());
        controller->handleHold({GestureState::Began, {200, 400}}, asset(photo), lift::testing::picture(40, 30), page,
                               bounds);
        settle();
        const QPointF edge(toPhone ? 390 : 10, 400);
        moveTo(photo, edge);
        release(photo, edge);
    };

    // Queued for the desktop: the viewer goes with the lift, and the app's chrome stays back.
    liftIntoEdge(1, false);
    ASSERT_EQ(outgoing->jobs().size(), 1u);
    EXPECT_FALSE(controller->lift());
    EXPECT_FALSE(presentation->isOpen());
    EXPECT_DOUBLE_EQ(chrome.back().opacity, 1);

    // The pairing cube's picture, taken by cube pairing toward the other phone.
    cubeID = QStringLiteral("P2");
    phoneLink.paired = false;
    hooks.connectWithCube = [](preview::PairingCubeSide, link::TavrinFilePreview::Pose, double,
                               std::optional<preview::PairingCubeDragSource>) { return true; };
    presentation.reset();
    make();
    makeViewer();
    liftIntoEdge(2, true);
    EXPECT_FALSE(controller->lift());
    EXPECT_FALSE(presentation->isOpen());
    EXPECT_DOUBLE_EQ(chrome.back().opacity, 1);
}

TEST_F(ViewerPresentationTest, ALiftLetGoGoesBackIntoTheViewerUnlessItTookMorePhotos) {
    open(1, false);
    // Dragged with nothing selected: back to the grid, and the viewer closes.
    const QRectF page(0, 250, 400, 300);
    controller->handleHold({GestureState::Began, {200, 400}}, asset(1), lift::testing::picture(40, 30), page, bounds);
    settle();
    moveTo(1, QPointF(200, 450));
    release(1, QPointF(200, 450));
    ASSERT_TRUE(controller->lift());
    EXPECT_EQ(controller->lift()->destination, tile(1));
    EXPECT_TRUE(presentation->dismissing());
    EXPECT_DOUBLE_EQ(chrome.back().opacity, 1);
    scheduler.advance(0.3 / 1.2 + 0.12 + 1e-6);
    EXPECT_FALSE(controller->lift());
    EXPECT_FALSE(presentation->isOpen());

    // With a selection: back onto its page, the viewer stays and its chrome stays hidden.
    open(1, false);
    presentation->togglePhoto(asset(1));
    controller->handleHold({GestureState::Began, {200, 400}}, asset(1), lift::testing::picture(40, 30), page, bounds);
    settle();
    moveTo(1, QPointF(200, 450));
    release(1, QPointF(200, 450));
    EXPECT_EQ(controller->lift()->destination, page);
    EXPECT_FALSE(presentation->dismissing());
    EXPECT_DOUBLE_EQ(chrome.back().opacity, 0);
    EXPECT_DOUBLE_EQ(chrome.back().duration, 0.26);
    scheduler.advance(0.3 + 0.12 + 1e-6);
    EXPECT_FALSE(controller->lift());
    EXPECT_TRUE(presentation->isOpen());
    EXPECT_EQ(presentation->selectionNumber(), 1);

    // One that took a tapped photo closes the viewer whatever is selected.
    controller->handleHold({GestureState::Began, {200, 400}}, asset(1), lift::testing::picture(40, 30), page, bounds);
    settle();
    controller->addToStack(asset(6), {}, tile(6));
    release(1, QPointF(200, 400));
    EXPECT_TRUE(presentation->dismissing());
    EXPECT_EQ(controller->lift()->stack.back().destination, tile(6));
    scheduler.advance(1);
    EXPECT_FALSE(presentation->isOpen());
    EXPECT_TRUE(controller->state().selectedPhotos.empty());
}

} // namespace
} // namespace tavrin::viewer::testing
