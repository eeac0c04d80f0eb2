#include "gallery/BottomAlignedGridLayout.h"
#include "gallery/GridGeometry.h"

#include <gtest/gtest.h>

namespace tavrin::gallery {
namespace {

using Viewport = BottomAlignedGridLayout::Viewport;

// A phone-sized grid: 390 x 844 points at scale 3 with a bottom inset of 100.
const Viewport phone{QSizeF(390, 844), 3, 47, 100};

BottomAlignedGridLayout prepared(const Viewport& viewport, int count) {
    BottomAlignedGridLayout layout;
    layout.prepare(viewport, count);
    return layout;
}

TEST(GridGeometry, TileSideIsWholeDevicePixels) {
    struct Case {
        double width, scale, side;
    } cases[] = {
        {390, 3, 126}, {375, 2, 121}, {400, 3, 388.0 / 3}, {400, 0.5, 129}, {10, 3, 0}, {12, 2, 0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(tileSide(c.width, c.scale), c.side) << c.width << " at " << c.scale;
    }
    EXPECT_EQ(thumbnailPixels(126, 3), 378);
    EXPECT_EQ(thumbnailPixels(121, 2), 363); // below scale 3 still three pixels a point
    EXPECT_EQ(thumbnailPixels(400, 3), 960);
}

TEST(BottomAlignedGridLayout, PreparesShortAndFullGrids) {
    struct Case {
        int count;
        int leading;
        double contentHeight;
        double topPadding;
    } cases[] = {
        // 10 items: two empty slots open the oldest row; 4 rows of 126 + 3.
        {10, 2, 513, 231},
        {9, 0, 384, 360},
        {11, 1, 513, 231},
        {1, 2, 126, 618},
        {0, 0, 0, 744},
        // Taller than the screen: no padding.
        {30, 0, 1287, 0},
    };
    for (const Case& c : cases) {
        const auto layout = prepared(phone, c.count);
        EXPECT_EQ(layout.itemCount(), c.count);
        EXPECT_DOUBLE_EQ(layout.itemSide(), 126);
        EXPECT_EQ(layout.leadingSlots(), c.leading) << c.count;
        EXPECT_DOUBLE_EQ(layout.topPadding(), c.topPadding) << c.count;
        EXPECT_EQ(layout.contentSize(), QSizeF(390, c.contentHeight + c.topPadding)) << c.count;
    }
}

TEST(BottomAlignedGridLayout, TenItemsAtAPhoneSize) {
    const auto layout = prepared(phone, 10);
    EXPECT_EQ(layout.contentSize(), QSizeF(390, 744));
    const struct {
        int item;
        QPointF origin;
    } frames[] = {
        {0, {261, 231}}, {1, {3, 360}}, {2, {132, 360}}, {3, {261, 360}},
        {4, {3, 489}},   {7, {3, 618}}, {8, {132, 618}}, {9, {261, 618}},
    };
    for (const auto& f : frames) {
        EXPECT_EQ(layout.itemFrame(f.item), QRectF(f.origin, QSizeF(126, 126))) << f.item;
    }
    EXPECT_EQ(layout.itemFrame(10), std::nullopt);
    EXPECT_EQ(layout.itemFrame(-1), std::nullopt);
}

TEST(BottomAlignedGridLayout, ItemsInRectangles) {
    const auto ten = prepared(phone, 10);
    const struct {
        QRectF rect;
        std::vector<int> items;
    } cases[] = {
        {QRectF(0, 0, 390, 844), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        // Entirely above the padding.
        {QRectF(0, 0, 390, 231), {}},
        // From above the content into the first row: that row only.
        {QRectF(0, 100, 390, 140), {0}},
        {QRectF(0, 400, 390, 10), {1, 2, 3}},
        // The gap between two rows holds nothing; a column's width picks one tile of each row.
        {QRectF(0, 486, 390, 3), {}},
        {QRectF(140, 360, 10, 300), {2, 5, 8}},
        {QRectF(0, 744, 390, 100), {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ten.itemsIn(c.rect), c.items) << c.rect.y() << " +" << c.rect.height();
    }
    for (const QRectF& rect : {QRectF(0, 0, 390, 844), QRectF(0, 700, 390, 44)}) {
        EXPECT_TRUE(prepared(phone, 0).itemsIn(rect).empty());
    }
}

TEST(BottomAlignedGridLayout, OnlyASizeChangeInvalidates) {
    const QRectF bounds(0, 0, 390, 844);
    EXPECT_FALSE(BottomAlignedGridLayout::invalidatesForBoundsChange(bounds, bounds.translated(0, 1200)));
    EXPECT_TRUE(BottomAlignedGridLayout::invalidatesForBoundsChange(bounds, QRectF(0, 0, 390, 800)));
    EXPECT_TRUE(BottomAlignedGridLayout::invalidatesForBoundsChange(bounds, QRectF(0, 500, 844, 390)));
}

TEST(BottomAlignedGridLayout, BottomOffsetAndSettledFrames) {
    // 30 items are taller than the screen: the bottom offset shows the last row above the inset.
    auto tall = prepared(phone, 30);
    EXPECT_DOUBLE_EQ(tall.bottomOffset(), 1287 - 844 + 100);
    // Short content is padded to the screen: it rests where it stands.
    EXPECT_DOUBLE_EQ(prepared(phone, 10).bottomOffset(), 0);

    EXPECT_EQ(tall.targetContentOffset(QPointF(0, 20)), QPointF(0, 20));
    tall.followsBottomDuringUpdate = true;
    EXPECT_EQ(tall.targetContentOffset(QPointF(5, 20)), QPointF(5, 543));
    // Scrolled to 200 while following: item 29 will be seen 343 points higher than it stands now.
    EXPECT_EQ(tall.bottomAnchoredFrame(29, 30, 200), QRectF(261, 1161 - 343, 126, 126));
    EXPECT_EQ(tall.bottomAnchoredFrame(29, 31, 200), std::nullopt);
    EXPECT_EQ(tall.bottomAnchoredFrame(30, 30, 200), std::nullopt);
    tall.followsBottomDuringUpdate = false;
    EXPECT_EQ(tall.bottomAnchoredFrame(29, 30, 200), QRectF(261, 1161, 126, 126));
}

TEST(BottomAlignedGridLayout, RecentCapacity) {
    const struct {
        QSizeF size;
        double bottomInset;
        double scale;
        int capacity;
    } cases[] = {
        // Side 126, 6 rows: 9 rows of three.
        {{390, 844}, 100, 3, 27},
        {{390, 100}, 100, 3, 21},
        {{390, 60}, 0, 3, 21},
        {{390, 4000}, 100, 3, 36},
        {{400, 844}, 100, 3, 27},
        {{390, 844}, 100, 0, 21},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BottomAlignedGridLayout::recentCapacity(c.size, c.bottomInset, c.scale), c.capacity)
            << c.size.width() << "x" << c.size.height();
    }
}

TEST(BottomAlignedGridLayout, WidthFourHundredAtScaleThree) {
    const auto layout = prepared({QSizeF(400, 844), 3, 0, 100}, 3);
    EXPECT_DOUBLE_EQ(layout.itemSide(), 129.0 + 1.0 / 3);
    EXPECT_NEAR(layout.itemFrame(2)->x(), 2 * (388.0 / 3 + 3) + 3, 1e-9);
}

} // namespace
} // namespace tavrin::gallery
