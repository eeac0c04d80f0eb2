#include "FakeThumbnails.h"
#include "GalleryTestSupport.h"
#include "gallery/GalleryGridController.h"
#include "ui/collection/CollectionViewItem.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

namespace tavrin::gallery {
namespace {

using gestures::GestureState;

// The Photos grid on the real collection view item in a window, on virtual time: a press held 0.2 s on
// a tile, a move and the release are reported as a drag of that tile's photo.
TEST(GalleryGridItem, AMouseHoldOnATileIsReportedAsADragOfItsPhoto) {
    ManualScheduler scheduler;
    animation::FrameClock frames{scheduler};
    test::FakeThumbnails thumbnails;
    TileLocations tiles;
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
    GalleryGridController grid(scheduler, frames, thumbnails, {}, tiles, std::move(inputs));

    QQmlEngine engine;
    QQmlComponent delegate(&engine);
    delegate.setData("import QtQuick\nRectangle { required property QtObject cell; color: \"#406080\" }", QUrl());
    QQuickWindow window;
    window.resize(390, 844);
    ui::collection::CollectionViewItem item;
    item.setParentItem(window.contentItem());
    item.setSize({390, 844});
    item.setDelegate(&delegate);
    item.setView(&grid.view());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (int turn = 0; turn < 5; ++turn) {
        item.ensurePolished();
        scheduler.advance(0.05);
    }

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

} // namespace
} // namespace tavrin::gallery
