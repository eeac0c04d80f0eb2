/*
 * Checks the arithmetic of a three-column grid that is filled from the end, so that its last entry
 * sits in the right column of the last row. The width gives the tile sizes and steps, and the
 * entry count gives the empty slots in front. Together they give the offset between two tiles and
 * the thumbnails that a viewport needs first.
 */
#include "FileTestEntries.h"
#include "filestab/FileGridLayout.h"

#include <gtest/gtest.h>

namespace tavrin::filestab {
namespace {

using filetest::entries;
using filetest::entry;
using filetest::names;

struct GeometryCase {
    double width;
    double side, thumbnail, columnStep, columnWidth, rowStep;
};

TEST(FileGridLayout, GeometryFollowsTheWidth) {
    // The side is a third of the width less 60: (300 - 60) / 3 = 80. The thumbnail is 0.78 of
    // that, the column step adds 12 to the column width, and the row step is 62.4 + 82 + 24 =
    // 168.4.
    const GeometryCase cases[] = {
        {300, 80, 62.4, 92, 80, 168.4},
        {600, 180, 128, 192, 180, 234},  // the thumbnail is capped at 128
        {62, 2.0 / 3, 0.78, 13, 1, 106.78}, // a side below 1 point
    };
    for (const auto& c : cases) {
        const FileGridLayout layout{c.width, 82};
        SCOPED_TRACE(c.width);
        EXPECT_NEAR(layout.side(), c.side, 1e-9);
        // A side below one point counts as 1 here, which gives 0.78 where 2/3 of a point would
        // give 0.52.
        EXPECT_NEAR(layout.thumbnail(), c.thumbnail, 1e-9);
        EXPECT_NEAR(layout.columnStep(), c.columnStep, 1e-9);
        EXPECT_NEAR(layout.columnWidth(), c.columnWidth, 1e-9);
        EXPECT_NEAR(layout.rowStep(), c.rowStep, 1e-9);
    }
}

TEST(FileGridLayout, TheLastFileSitsAtTheBottomRight) {
    struct Case {
        std::size_t count, index, leading;
        FileGridLayout::Slot slot;
    };
    // Four entries are one more than a full row, so two slots stay empty in front: index 1 takes
    // slot 3, which is row 1, column 0.
    const Case cases[] = {
        {1, 0, 2, {0, 2}},
        {3, 0, 0, {0, 0}},
        {4, 0, 2, {0, 2}},
        {4, 1, 2, {1, 0}},
        {4, 3, 2, {1, 2}},
        {5, 4, 1, {1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.count << " entries, index " << c.index);
        EXPECT_EQ(FileGridLayout::leadingSlots(c.count), c.leading);
        EXPECT_EQ(FileGridLayout::slot(c.index, c.count), c.slot);
    }
}

TEST(FileGridLayout, OffsetsBetweenTiles) {
    const FileGridLayout layout{300, 82};
    // Slots 2 and 5 of four entries: one row down, same column.
    EXPECT_EQ(layout.offset(0, 3, 4), QSizeF(0, 168.4));
    // Slots 3 and 2: one row up, two columns right.
    EXPECT_EQ(layout.offset(1, 0, 4), QSizeF(184, -168.4));
    EXPECT_EQ(layout.offset(2, 2, 4), QSizeF(0, 0));
}

TEST(FileGridLayout, InitialKeysCoverTheViewportFromTheEnd) {
    const FileGridLayout layout{300, 82}; // rows of 168.4 with gaps of 24
    // Two empty slots, then a.txt alone in the first row; b, c and d fill the second, e, f and g
    // the third.
    auto list = entries({"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt", "g.txt"});
    list[5].isAvailable = false;
    const auto keyNames = [&](double height) {
        std::vector<QString> result;
        for (const auto& key : layout.initialKeys(list, height, 2)) {
            EXPECT_EQ(key.scale, 2);
            result.push_back(key.file.name);
        }
        return result;
    };
    // Height 0 still takes one row; the unavailable file gives no key.
    EXPECT_EQ(keyNames(0), names({"e.txt", "g.txt"}));
    EXPECT_EQ(keyNames(144.4), names({"e.txt", "g.txt"}));
    // A row without its gap is 62.4 + 82 = 144.4 high, so a tenth of a point more brings in the
    // second row.
    EXPECT_EQ(keyNames(144.5), names({"b.txt", "c.txt", "d.txt", "e.txt", "g.txt"}));
    EXPECT_EQ(keyNames(10000).size(), 6u);
    // An infinite height has no usable row count and falls back to one row, as height 0 does.
    EXPECT_EQ(keyNames(std::numeric_limits<double>::infinity()).size(), 2u);
}

TEST(FileGridLayout, IconsFitTheSlotOrTakeThePageBox) {
    const FileGridLayout layout{300, 82};
    EXPECT_EQ(layout.iconSize(QSizeF(200, 100)), QSizeF(62.4, 31.2));
    EXPECT_EQ(layout.iconSize(QSizeF(100, 200)), QSizeF(31.2, 62.4));
    // A size with a zero side has no proportion to keep, so the icon gets a page shape within the
    // slot.
    const QSizeF page = layout.iconSize(QSizeF(0, 100));
    EXPECT_NEAR(page.width(), 62.4 * 0.63, 1e-9);
    EXPECT_NEAR(page.height(), 62.4 * 0.8, 1e-9);
}

} // namespace
} // namespace tavrin::filestab
