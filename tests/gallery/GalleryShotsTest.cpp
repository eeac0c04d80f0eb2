#include "GalleryShots.h"
#include "ShotSurface.h"
#include "app/ScreenPlugins.h"
#include "gallery/BottomAlignedGridLayout.h"
#include "support/KeptShot.h"
#include "support/ShotProbes.h"

#include <QImage>
#include <gtest/gtest.h>

namespace tavrin::shot {
namespace {

// Renders a scene as tavrin-shot does (scale 1), keeps it as NAME.png in the shots folder under CTest.
QImage render(const QString& name, GalleryScene scene) {
    if (!ui::ScreenShooter::canRender()) {
        return {};
    }
    GalleryModels models;
    models.scene = std::move(scene);
    ui::Environment environment;
    return test::keptShot(name, models.request(environment, 1));
}

bool near(QColor a, QColor b, int tolerance = 6) { return test::sameColourWithin(a, b, tolerance); }

// The layout's frame of an item among `count` in the tab's grid (390 x 844, bottom inset 100).
QRectF frameOf(int item, int count) {
    gallery::BottomAlignedGridLayout layout;
    layout.prepare({QSizeF(390, 844), 3, 47, 100}, count);
    return *layout.itemFrame(item);
}

TEST(GalleryShots, TilesStandWhereTheLayoutPutsThem) {
    const QImage shot = render(QStringLiteral("gallery-fetched"), {});
    if (shot.isNull()) {
        GTEST_SKIP() << "no display";
    }
    // The table of ten: item 0 alone in the oldest row at (261, 231), item 9 at (261, 618).
    EXPECT_EQ(frameOf(0, 10).topLeft(), QPointF(261, 231));
    EXPECT_EQ(frameOf(9, 10).topLeft(), QPointF(261, 618));
    for (int item = 0; item < 10; ++item) {
        const QRectF frame = frameOf(item, 10);
        for (QPointF probe : {frame.center(), frame.topLeft() + QPointF(2, 2), frame.bottomRight() - QPointF(2, 2)}) {
            EXPECT_TRUE(near(shot.pixelColor(probe.toPoint()), galleryShotColor(item)))
                << "item " << item << " at " << probe.x() << "," << probe.y();
        }
        // The 3-point gaps around a tile are the black behind the grid.
        EXPECT_EQ(shot.pixelColor((frame.topLeft() - QPointF(1.5, 1.5)).toPoint()), QColor(Qt::black)) << item;
    }
    // The two empty slots that open the oldest row, and the space above the grid.
    for (QPointF probe : {QPointF(66, 294), QPointF(195, 294), QPointF(195, 150)}) {
        EXPECT_EQ(shot.pixelColor(probe.toPoint()), QColor(Qt::black)) << probe.x() << "," << probe.y();
    }
}

TEST(GalleryShots, HiddenDimmedDeletingAndPlaceholderTiles) {
    GalleryScene scene;
    scene.photos = 8;
    scene.burning = {7};
    scene.released = {6};
    scene.deleting = {5};
    scene.capturePlaceholder = true;
    const QImage shot = render(QStringLiteral("gallery-tiles"), scene);
    if (shot.isNull()) {
        GTEST_SKIP() << "no display";
    }
    const auto at = [&](int item) { return shot.pixelColor(frameOf(item, 9).center().toPoint()); };
    EXPECT_TRUE(near(at(4), galleryShotColor(4)));
    // Deleting: a black tile; burning: hidden, the black behind shows.
    EXPECT_EQ(at(5), QColor(Qt::black));
    EXPECT_EQ(at(7), QColor(Qt::black));
    // Released into the edge: dimmed to 0.32 over black.
    const QColor full = galleryShotColor(6);
    EXPECT_TRUE(near(at(6), QColor(int(full.red() * 0.32), int(full.green() * 0.32), int(full.blue() * 0.32))));
    // The capture's placeholder at the newest end shows its thumbnail.
    EXPECT_TRUE(near(at(8), galleryShotColor(8)));
}

// One finger holds the newest photo; a second taps three more: all four tiles dim under the lift, the
// others keep their colour.
// The held photo and the three tapped onto its stack are lifted: their tiles dim and their cards float
// over the grid, the held one on top, larger than its tile.
TEST(GalleryShots, EveryTapOfASecondFingerDimsItsTileUnderTheHeldOne) {
    GalleryScene scene;
    scene.photos = 12;
    scene.stackedByTaps = {10, 7, 3};
    const QImage shot = render(QStringLiteral("gallery-held-stack"), scene);
    if (shot.isNull()) {
        GTEST_SKIP() << "no display";
    }
    const QSet<int> lifted{11, 10, 7, 3};
    // The cards lie over the held tile's corner of the grid, and while they settle and float their edges
    // reach into the tiles above and beside it: each tile is read in its upper left quarter, which they
    // leave free.
    const QRectF cards = frameOf(10, 12).united(frameOf(11, 12));
    for (int item = 0; item < 12; ++item) {
        const QRectF tile = frameOf(item, 12);
        if (cards.contains(tile.center())) {
            continue;
        }
        const QColor full = galleryShotColor(item);
        const QColor dimmed(int(full.red() * 0.32), int(full.green() * 0.32), int(full.blue() * 0.32));
        const QPoint probe = (tile.topLeft() + QPointF(tile.width() / 4, tile.height() / 4)).toPoint();
        EXPECT_TRUE(near(shot.pixelColor(probe), lifted.contains(item) ? dimmed : full)) << "item " << item;
    }
    const QRectF tile = frameOf(11, 12);
    EXPECT_GT(test::pixelsNear(shot, shot.rect(), galleryShotColor(11), 6), int(tile.width() * tile.height()))
        << "the held photo's card, larger than its tile";
}

TEST(GalleryShots, CachedPicturesEmptyTilesAndTheScrubHandle) {
    GalleryScene cached;
    cached.photos = 12;
    cached.thumbnails = false;
    cached.cachedNewest = 3;
    const QImage shot = render(QStringLiteral("gallery-cached"), cached);
    if (shot.isNull()) {
        GTEST_SKIP() << "no display";
    }
    EXPECT_TRUE(near(shot.pixelColor(frameOf(11, 12).center().toPoint()), galleryShotColor(11)));
    // Older tiles have no picture: the empty fill, neither black nor their colour.
    const QColor empty = shot.pixelColor(frameOf(2, 12).center().toPoint());
    EXPECT_NE(empty, QColor(Qt::black));
    EXPECT_FALSE(near(empty, galleryShotColor(2), 40));

    GalleryScene scrubbing;
    scrubbing.photos = 600;
    scrubbing.scrubTo = 400;
    const QImage scrub = render(QStringLiteral("gallery-scrub"), scrubbing);
    // The handle: 8 points wide, its left edge 12 inside the right edge, light over the tiles.
    int handle = 0;
    for (int y = 47; y < 744; ++y) {
        handle += scrub.pixelColor(382, y).lightness() > 200 ? 1 : 0;
    }
    EXPECT_GE(handle, 36);
    EXPECT_LT(handle, 120);

    GalleryScene none;
    none.photos = 0;
    const QImage empty_ = render(QStringLiteral("gallery-empty"), none);
    int ink = 0;
    for (int y = 380; y < 420; ++y) {
        for (int x = 60; x < 330; ++x) {
            ink += empty_.pixelColor(x, y).lightness() > 60 ? 1 : 0;
        }
    }
    EXPECT_GT(ink, 100) << "the empty library's note";
}

// The side light at full strength: the tiles within reach of the left edge are drawn through its
// ripple, the column beyond the reach (left side at 261 > 1 + 0.64 x 390) as it is.
TEST(GalleryShots, TheLitEdgeBendsOnlyTheTilesWithinItsReach) {
    surface::TavrinRippleState ripple;
    ripple.publish(shotRipple(QRectF(0, 0, 390, 844), false));
    GalleryScene scene;
    scene.ripple = &ripple;
    const QImage shot = render(QStringLiteral("gallery-rippling"), scene);
    if (shot.isNull()) {
        GTEST_SKIP() << "no display";
    }
    int bent = 0;
    for (int item = 0; item < 10; ++item) {
        const QRectF frame = frameOf(item, 10);
        // Just inside the left side, where the glass has moved the picture over.
        const QPoint inside = (frame.topLeft() + QPointF(2, frame.height() / 2)).toPoint();
        const bool same = near(shot.pixelColor(inside), galleryShotColor(item));
        if (frame.left() > 1 + 0.64 * 390) {
            EXPECT_TRUE(same) << "item " << item << " is beyond the reach";
            EXPECT_TRUE(near(shot.pixelColor(frame.center().toPoint()), galleryShotColor(item))) << item;
        } else if (frame.left() < 10) {
            EXPECT_FALSE(same) << "item " << item << " lies at the lit edge";
            ++bent;
        }
    }
    EXPECT_EQ(bent, 3); // the left column of the table's three full rows

    // The same light while another tab is shown: the tab lets go of it, and every tile is as it is.
    scene.active = false;
    const QImage hidden = render(QStringLiteral("gallery-rippling-inactive"), scene);
    for (int item = 0; item < 10; ++item) {
        const QRectF frame = frameOf(item, 10);
        EXPECT_TRUE(near(hidden.pixelColor((frame.topLeft() + QPointF(2, frame.height() / 2)).toPoint()),
                         galleryShotColor(item)))
            << "item " << item;
    }
}

} // namespace
} // namespace tavrin::shot
