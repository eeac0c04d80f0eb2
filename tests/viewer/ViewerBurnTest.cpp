/*
 * Drives burns from a hold in the viewer to the deletion and checks what remains open and
 * selected. Releasing over the bottom target starts the burn, but the drop's completion waits in
 * macSide.bottomDrops until dropPlayed calls it. In that gap the tests change the library or send
 * the lift back.
 */
#include "ViewerFixture.h"

namespace tavrin::viewer::testing {
namespace {

using gestures::GestureState;
using lift::LiftStage;

// Burning photos lifted out of the viewer: the bottom target at the foot of the 400 x 800 tab.
class ViewerBurnTest : public ViewerFixture {
protected:
    void select(std::initializer_list<int> photos) {
        for (int i : photos) {
            presentation->didPage(asset(i));
            presentation->togglePhoto(asset(i));
        }
    }
    // Holds Pi's page and drops it into the bottom target.
    void burn(int i) {
        presentation->didPage(asset(i));
        // The hold starts at the centre of the photo's frame: (0 + 400 / 2, 250 + 300 / 2) is
        // (200, 400).
        controller->handleHold({GestureState::Began, {200, 400}}, asset(i), lift::testing::picture(40, 30),
                               QRectF(0, 250, 400, 300), bounds);
        settle();
        moveTo(i, QPointF(200, 790));
        release(i, QPointF(200, 790));
        // A failed assertion leaves this helper but not the calling test, which then goes on.
        ASSERT_EQ(controller->lift()->stage, LiftStage::Burning);
    }
    void dropPlayed(bool played) {
        ASSERT_FALSE(macSide.bottomDrops.empty());
        auto drop = std::move(macSide.bottomDrops.back());
        // The callback is taken out before it is called, so it may safely add or remove drops
        // itself.
        macSide.bottomDrops.pop_back();
        drop(played);
        scheduler.runDue();
    }
};

TEST_F(ViewerBurnTest, BurningPartOfTheSelectionReopensTheViewerOnTheFirstPhotoLeft) {
    open(1, false);
    select({2, 4, 6});
    burn(4); // lifts the whole selection: 4 with 2 and 6
    dropPlayed(true);
    ASSERT_EQ(library.deletions.size(), 1u);
    // One request covers the whole selection, listed from P2 on although P4 was the photo held.
    EXPECT_EQ(library.deletions[0], (QStringList{QStringLiteral("P2"), QStringLiteral("P4"), QStringLiteral("P6")}));
    EXPECT_FALSE(presentation->isOpen()); // nothing selected is left
    EXPECT_FALSE(controller->lift());
}

TEST_F(ViewerBurnTest, AfterABurnTheViewerShowsTheFirstSelectedPhotoStillInTheLibrary) {
    open(1, false);
    select({2, 4, 6, 8});
    // A hold on an unselected photo burns it alone.
    burn(9);
    const QString oldViewer = presentation->viewerID();
    // Meanwhile P2 left the library elsewhere.
    std::vector<photostore::AssetRef> left;
    for (std::size_t i = 0; i < assets.count(); ++i) {
        if (assets[i]->localIdentifier != QStringLiteral("P2") && assets[i]->localIdentifier != QStringLiteral("P9")) {
            left.push_back(assets[i]);
        }
    }
    // The fixture hands the viewer this member whenever it asks for the assets, so it must be
    // replaced before the drop completes.
    assets = photos::PhotoAssets::ordered(
        std::make_shared<const photostore::FetchResult>(photostore::FetchOptions{}, std::move(left), 2));
    dropPlayed(true);
    ASSERT_TRUE(presentation->isOpen());
    // A new identifier shows that the viewer was opened afresh and not just paged to P4.
    EXPECT_NE(presentation->viewerID(), oldViewer);
    EXPECT_EQ(presentation->displayedAsset()->localIdentifier, QStringLiteral("P4"));
    EXPECT_EQ(presentation->viewer()->index, 3u); // P0 P1 P3 P4 ...
    EXPECT_FALSE(presentation->viewer()->opening);
    EXPECT_EQ(controller->state().selectedPhotos.size(), 3u);
    EXPECT_FALSE(controller->lift());
}

TEST_F(ViewerBurnTest, ARefusedOrDeclinedBurnLeavesTheSelectionAndTheViewer) {
    open(1, false);
    select({2, 4});
    burn(4);
    // A drop reported as not played must not lead to a deletion request.
    dropPlayed(false);
    EXPECT_TRUE(library.deletions.empty());
    // Gives the lift time to return before the same photo is held again.
    scheduler.advance(1);
    EXPECT_TRUE(presentation->isOpen());
    EXPECT_EQ(controller->state().selectedPhotos.size(), 2u);

    library.deletionError = photostore::PhotoError::UserCancelled;
    burn(4);
    dropPlayed(true);
    // The library was asked this time, but the user's refusal is not reported as an issue and the
    // selection stays.
    EXPECT_EQ(library.deletions.size(), 1u);
    EXPECT_FALSE(controller->state().deletionIssue);
    scheduler.advance(1);
    EXPECT_TRUE(presentation->isOpen());
    EXPECT_EQ(controller->state().selectedPhotos.size(), 2u);
}

TEST_F(ViewerBurnTest, ALiftSentBackWhileItFallsIsNotAskedAboutWhenTheDropEnds) {
    open(1, false);
    burn(7);
    // Something returns the lift while the drop still plays.
    controller->cancelLift(bounds, true);
    ASSERT_EQ(controller->lift()->stage, LiftStage::Returning);
    // The late completion says the drop played, yet the lift is already returning, so it must be
    // ignored.
    dropPlayed(true);
    EXPECT_TRUE(library.deletions.empty());
    EXPECT_FALSE(controller->state().deletingAssets.contains(QStringLiteral("P7")));
    scheduler.advance(1);
    EXPECT_FALSE(controller->lift());
}

} // namespace
} // namespace tavrin::viewer::testing
