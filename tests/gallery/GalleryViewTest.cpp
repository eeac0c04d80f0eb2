#include "gallery/GalleryView.h"
#include "photos/PhotosTestSupport.h"
#include "support/MediaFixtures.h"
#include "ui/collection/HeadlessCollectionHost.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace tavrin::gallery {
namespace {

using photostore::AccessLevel;
using photostore::AuthorizationStatus;
using Overlay = GalleryGridPlan::Overlay;
using tavrin::test::runEventLoopUntil;

// The Photos tab over a library in memory, its grid on a headless host of phone size, without a
// thumbnail loader (as the application has it for now).
class GalleryViewTest : public ::testing::Test {
protected:
    void allow() {
        library.setStatus(AccessLevel::ReadWrite, AuthorizationStatus::Authorized);
        library.setStatus(AccessLevel::AddOnly, AuthorizationStatus::Authorized);
    }
    void addPhotos(int count) {
        const QByteArray png = photostore::test::image("png", QSize(4, 4));
        for (int i = 0; i < count; ++i) {
            library.add(png);
        }
    }
    GalleryView& open() {
        view = std::make_unique<GalleryView>(GalleryView::Services{
            scheduler, frames, [this] { return library.app.get(); }, container, {}});
        view->setGeometry(QMarginsF(0, 100, 0, 34), QRectF(0, 0, 390, 844), 3);
        return *view;
    }
    // Runs until the library list is fetched, with the grid on screen.
    void showGrid(GalleryView& shown) {
        ASSERT_TRUE(runEventLoopUntil([&] { return shown.photos()->assets().result() != nullptr; }));
        ASSERT_TRUE(shown.grid());
        host = std::make_unique<ui::collection::HeadlessCollectionHost>(shown.grid()->view(), QSizeF(390, 844));
        for (int i = 0; i < 10; ++i) {
            scheduler.advance(0.05);
            shown.grid()->view().layoutIfNeeded();
        }
    }

    ManualScheduler scheduler;
    animation::FrameClock frames{scheduler};
    // Deletions are confirmed as the user would.
    photos::test::Library library{{.confirmDeletion = [](auto, auto answer) { answer(true); }}};
    tavrin::test::TestFolder root;
    AppContainer container = *AppContainer::open(root.path());
    std::unique_ptr<GalleryView> view;
    // Goes before the view whose grid it hosts.
    std::unique_ptr<ui::collection::HeadlessCollectionHost> host;
};

TEST_F(GalleryViewTest, ShowsTheLibraryOnceItsFirstFrameIsReady) {
    allow();
    addPhotos(5);
    open();
    EXPECT_EQ(view->plan().overlay, Overlay::Loading);
    EXPECT_FALSE(view->showsCells());
    showGrid(*view);
    EXPECT_EQ(view->plan().overlay, Overlay::None);
    EXPECT_TRUE(view->showsCells());
    EXPECT_EQ(view->grid()->view().numberOfItems(0), 5);
    // Insets: below the content top, above the footer's 62 points over the bottom safe area.
    EXPECT_EQ(view->grid()->view().contentInset().top, 100);
    EXPECT_EQ(view->grid()->view().contentInset().bottom, 96);
    EXPECT_TRUE(view->plan().canInteract);
}

TEST_F(GalleryViewTest, AnEmptyLibrarySaysSo) {
    allow();
    open();
    showGrid(*view);
    EXPECT_EQ(view->plan().overlay, Overlay::Empty);
}

TEST_F(GalleryViewTest, WithoutAccessNothingIsDrawnOverTheGrid) {
    library.setStatus(AccessLevel::ReadWrite, AuthorizationStatus::Denied);
    open();
    ASSERT_TRUE(runEventLoopUntil([&] {
        scheduler.advance(0.05);
        return view->photos()->authorization() == AuthorizationStatus::Denied;
    }));
    EXPECT_EQ(view->plan().overlay, Overlay::None);
}

TEST_F(GalleryViewTest, AHoldOnATileReachesTheHoldHandler) {
    allow();
    addPhotos(3);
    open();
    std::vector<std::pair<gestures::GestureState, QString>> heard;
    QRectF bounds;
    view->setHoldHandler([&](const HoldSample& sample, const photostore::AssetRef& asset, const QImage&,
                             const QRectF&, const QRectF& gallery) {
        heard.emplace_back(sample.state, asset->localIdentifier);
        bounds = gallery;
    });
    showGrid(*view);
    GalleryCell* cell = view->grid()->visibleTiles().back();
    const QPointF finger = view->grid()->view().windowFrame(*cell)->center();
    view->grid()->handleHold({gestures::GestureState::Began, finger});
    view->grid()->handleHold({gestures::GestureState::Ended, finger});
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].second, cell->asset->localIdentifier);
    EXPECT_EQ(bounds, QRectF(0, 0, 390, 844));
}

// The tiles follow the surface's ripple while the tab is given it: those within reach of the lit edge
// are drawn through it, the others, and all of them once the light goes or the tab hides, are not.
TEST_F(GalleryViewTest, TilesWithinReachOfTheLitEdgeAreRefractedWhileTheTabFollowsTheRipple) {
    allow();
    addPhotos(6);
    open();
    showGrid(*view);
    surface::TavrinRippleState ripple;
    view->setRipple(&ripple);
    auto refracted = [this] {
        std::map<double, bool> byColumn; // a tile's left side in the window -> refracted
        for (GalleryCell* cell : view->grid()->visibleTiles()) {
            const double left = view->grid()->view().windowFrame(*cell)->left();
            const auto placed = byColumn.emplace(left, cell->refractionShown());
            EXPECT_EQ(placed.first->second, cell->refractionShown()) << "tiles of one column differ";
        }
        return byColumn;
    };
    EXPECT_EQ(refracted().size(), 3u);
    for (const auto& [left, shown] : refracted()) {
        EXPECT_FALSE(shown) << left;
    }

    surface::EffectFrame frame;
    frame.geometry.w = 0.9F;
    ripple.publish(surface::rippleOf(QRectF(0, 0, 390, 844), 0.8F, frame, false, false));
    // The reach is 1 + 0.64 x 390 = 250.6 points from the left side: two columns of three.
    std::vector<bool> columns;
    for (const auto& [left, shown] : refracted()) {
        columns.push_back(shown);
    }
    EXPECT_EQ(columns, (std::vector<bool>{true, true, false}));

    // Out of any window no tile is within reach, whatever its frame.
    host->setWindowOrigin(std::nullopt);
    frame.geometry.w = 0.8F;
    ripple.publish(surface::rippleOf(QRectF(0, 0, 390, 844), 0.8F, frame, false, false));
    for (GalleryCell* cell : view->grid()->visibleTiles()) {
        EXPECT_FALSE(cell->refractionShown());
    }
    host->setWindowOrigin(QPointF(0, 0));

    view->setRipple(nullptr);
    for (const auto& [left, shown] : refracted()) {
        EXPECT_FALSE(shown) << "no ripple: " << left;
    }
    view->setRipple(&ripple);
    ripple.publish(surface::PhoneTavrinRipple{});
    for (const auto& [left, shown] : refracted()) {
        EXPECT_FALSE(shown) << "dark: " << left;
    }
}

// Choosing the tab again while it shows: the grid scrolls to its newest row, the library is read again and
// "Refreshing Photos" shows until it is; a token is handled once.
TEST_F(GalleryViewTest, ChoosingTheTabAgainRefreshesItAndSettlesOnTheNewestRow) {
    allow();
    addPhotos(60);
    open();
    showGrid(*view);
    ui::collection::CollectionView& grid = view->grid()->view();
    const double newest = grid.contentOffset().y();
    const QPointF oldest(0, -grid.contentInset().top);
    grid.setContentOffset(oldest, false);
    ASSERT_GT(newest - grid.contentOffset().y(), 500);

    const QUuid token = QUuid::createUuid();
    view->reselect(token);
    scheduler.advance(0);
    EXPECT_TRUE(view->refreshing());
    // It scrolls there from where it was, rather than jumping.
    EXPECT_TRUE(grid.isScrollAnimating());
    EXPECT_EQ(grid.contentOffset(), oldest);
    ASSERT_TRUE(runEventLoopUntil([&] {
        scheduler.advance(0.05);
        grid.layoutIfNeeded();
        return !view->refreshing();
    }));
    EXPECT_NEAR(grid.contentOffset().y(), newest, 1);

    grid.setContentOffset(oldest, false);
    view->reselect(token);
    scheduler.advance(1);
    EXPECT_FALSE(view->refreshing());
    EXPECT_EQ(grid.contentOffset(), oldest) << "a token is handled once";
}

// While a camera photo is saved the grid neither scrolls nor opens or lifts photos, and the camera
// waits.
TEST_F(GalleryViewTest, WhileACameraPhotoSavesTheGridHoldsStill) {
    allow();
    addPhotos(3);
    open();
    showGrid(*view);
    ASSERT_TRUE(view->plan().canScroll);
    view->setSavingCapture(true);
    EXPECT_FALSE(view->plan().canScroll);
    EXPECT_FALSE(view->plan().canInteract);
    EXPECT_FALSE(view->grid()->view().isPanEnabled());
    EXPECT_FALSE(view->cameraEnabled());
    view->setSavingCapture(false);
    EXPECT_TRUE(view->plan().canInteract);
    EXPECT_TRUE(view->grid()->view().isPanEnabled());
    EXPECT_TRUE(view->cameraEnabled());
}

// The newest photo deleted from a library longer than the screen: the grid keeps its newest row on the
// bottom inset, with no empty row left below it.
TEST_F(GalleryViewTest, ADeletedNewestPhotoLeavesTheNewestRowOnTheBottom) {
    allow();
    addPhotos(40);
    open();
    showGrid(*view);
    ui::collection::CollectionView& grid = view->grid()->view();
    ASSERT_NEAR(grid.contentOffset().y(), view->grid()->bottomOffset(), 0.5);
    const QString newest = view->photos()->assets().identifiers().last();
    const auto error = photos::test::waitFor<std::optional<photostore::PhotoError>>([&](auto done) {
        library.app->performChanges([newest](photostore::ChangeRequest& request) { request.deleteAssets({newest}); },
                                    std::move(done));
    });
    ASSERT_FALSE(error);
    ASSERT_TRUE(runEventLoopUntil([&] {
        scheduler.advance(0.05);
        grid.layoutIfNeeded();
        return view->photos()->assetCount() == 39 && grid.numberOfItems(0) == 39;
    }));
    for (int i = 0; i < 20; ++i) {
        scheduler.advance(0.05);
        grid.layoutIfNeeded();
    }
    EXPECT_NEAR(grid.contentOffset().y(), view->grid()->bottomOffset(), 0.5);
}

} // namespace
} // namespace tavrin::gallery
