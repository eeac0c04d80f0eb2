#include "FakeThumbnails.h"
#include "GalleryTestSupport.h"
#include "gallery/GalleryGridController.h"
#include "app/ScreenPlugins.h"
#include "ui/collection/CollectionViewItem.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

namespace tavrin::gallery {
namespace {

using gestures::GestureState;

// A grid controller drawn by the real collection view item in a phone-sized window, on virtual time,
// each tile by `delegateSource`.
struct GridOnScreen {
    GridOnScreen(GalleryGridInputs inputs, const char* delegateSource)
        : grid(scheduler, frames, thumbnails, {}, tiles, std::move(inputs)) {
        delegate.setData(delegateSource, QUrl());
        window.resize(390, 844);
        item.setParentItem(window.contentItem());
        item.setSize({390, 844});
        item.setDelegate(&delegate);
        item.setView(&grid.view());
    }
    // Shows the window and lets the grid lay out its tiles.
    bool show() {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) {
            return false;
        }
        for (int turn = 0; turn < 5; ++turn) {
            item.ensurePolished();
            scheduler.advance(0.05);
        }
        return true;
    }

    ManualScheduler scheduler;
    animation::FrameClock frames{scheduler};
    test::FakeThumbnails thumbnails;
    TileLocations tiles;
    GalleryGridController grid;
    QQmlEngine engine;
    QQmlComponent delegate{&engine};
    QQuickWindow window;
    ui::collection::CollectionViewItem item;
};

// The Photos grid on the real collection view item in a window, on virtual time: a press held 0.2 s on
// a tile, a move and the release are reported as a drag of that tile's photo.
TEST(GalleryGridItem, AMouseHoldOnATileIsReportedAsADragOfItsPhoto) {
    QStringList ids;
    for (int i = 0; i < 60; ++i) {
        ids.append(QStringLiteral("P%1").arg(i));
    }
    struct Heard {
        GestureState state;
        QString asset;
        QRectF frame;
    };
    std::vector<Heard> heard;
    GalleryGridInputs inputs{.assets = test::library(ids), .topInset = 47, .bottomInset = 96};
    inputs.drag = [&heard](const HoldSample& sample, const photostore::AssetRef& asset, const QImage&,
                           const QRectF& frame) { heard.push_back({sample.state, asset->localIdentifier, frame}); };
    GridOnScreen screen(std::move(inputs),
                        "import QtQuick\nRectangle { required property QtObject cell; color: \"#406080\" }");
    ASSERT_TRUE(screen.show());
    auto& grid = screen.grid;
    auto& window = screen.window;
    auto& scheduler = screen.scheduler;

    GalleryCell* cell = grid.tile(QStringLiteral("P58"));
    ASSERT_NE(cell, nullptr);
    const QRectF frame = *grid.view().windowFrame(*cell);
    const QPoint finger = frame.center().toPoint();
    QTest::mousePress(&window, Qt::LeftButton, {}, finger);
    scheduler.advance(0.2);
    QTest::mouseMove(&window, finger + QPoint(-40, -120));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, finger + QPoint(-40, -120));

    ASSERT_GE(heard.size(), 3u);
    EXPECT_EQ(heard.front().state, GestureState::Began);
    EXPECT_EQ(heard.back().state, GestureState::Ended);
    for (const Heard& sample : heard) {
        EXPECT_EQ(sample.asset, QStringLiteral("P58"));
        EXPECT_EQ(sample.frame, frame);
    }
}

// The tiles as the Photos tab draws them: a screen reader finds a photo's tile as a button that opens
// the photo when pressed and sends it to the desktop with its "Send to Mac" action.
TEST(GalleryGridItem, ATilesAccessibilityActionsOpenAndSendItsPhoto) {
    std::vector<QString> sent;
    std::vector<std::size_t> opened;
    GalleryGridInputs inputs{.assets = test::library({QStringLiteral("P0"), QStringLiteral("P1"), QStringLiteral("P2")}),
                             .topInset = 47,
                             .bottomInset = 96};
    inputs.send = [&sent](const photostore::AssetRef& asset) { sent.push_back(asset->localIdentifier); };
    inputs.open = [&opened](std::size_t position, const photostore::AssetRef&, const QImage&, const QRectF&) {
        opened.push_back(position);
    };
    // As the tab declares it.
    GridOnScreen screen(std::move(inputs), "import QtQuick\nimport tavrin.gallery\nGalleryTile {}");
    ASSERT_TRUE(screen.delegate.isReady()) << screen.delegate.errorString().toStdString();
    ASSERT_TRUE(screen.show());
    auto& grid = screen.grid;
    auto& window = screen.window;
    GalleryCell* cell = grid.tile(QStringLiteral("P1"));
    ASSERT_NE(cell, nullptr);
    // The delegate drawn for the cell, among the items the collection view placed.
    std::function<QQuickItem*(QQuickItem*)> delegateOf = [&](QQuickItem* under) -> QQuickItem* {
        for (QQuickItem* child : under->childItems()) {
            if (child->property("cell").value<QObject*>() == cell) {
                return child;
            }
            if (QQuickItem* found = delegateOf(child)) {
                return found;
            }
        }
        return nullptr;
    };
    QQuickItem* tile = delegateOf(window.contentItem());
    ASSERT_NE(tile, nullptr);

    QAccessible::setActive(true);
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(tile);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::Button);
    ASSERT_NE(node->actionInterface(), nullptr);
    EXPECT_EQ(node->actionInterface()->actionNames(),
              (QStringList{QAccessibleActionInterface::pressAction(), QStringLiteral("Send to Mac")}));
    node->actionInterface()->doAction(QStringLiteral("Send to Mac"));
    EXPECT_EQ(sent, std::vector<QString>{QStringLiteral("P1")});
    node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(opened, std::vector<std::size_t>{1});
    QAccessible::setActive(false);
}

} // namespace
} // namespace tavrin::gallery
