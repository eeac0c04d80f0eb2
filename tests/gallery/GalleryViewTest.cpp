#include "gallery/GalleryView.h"
#include "photos/PhotosTestSupport.h"
#include "support/MediaFixtures.h"
#include "ui/collection/HeadlessCollectionHost.h"

#include <gtest/gtest.h>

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
    photos::test::Library library;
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

} // namespace
} // namespace tavrin::gallery
