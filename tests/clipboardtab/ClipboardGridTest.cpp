/*
 * Checks the grid path built for a rectangle, a major or minor choice, a screen scale and a top
 * inset, by reading the path's elements back. A line is one subpath, so counting move-to elements
 * counts lines, and a move-to's point is where a line starts. Paths are also compared whole where
 * only equality matters.
 */
#include "clipboardtab/ClipboardGrid.h"

#include <gtest/gtest.h>

namespace tavrin::clipboardtab {
namespace {

int subpaths(const QPainterPath& path) {
    int count = 0;
    for (int i = 0; i < path.elementCount(); ++i) {
        count += path.elementAt(i).isMoveTo() ? 1 : 0;
    }
    return count;
}

TEST(ClipboardGridTest, LinesFollowTheCellsOf48Points) {
    // 23 points are less than half of a 48-point cell and round to no column, so even a height of
    // 500 draws nothing.
    EXPECT_TRUE(clipboardGrid({0, 0, 23, 500}, false, 3, 59).isEmpty());
    EXPECT_EQ(subpaths(clipboardGrid({0, 0, 60, 60}, false, 2, 0)), 8) << "4 minor lines each way";
    EXPECT_TRUE(clipboardGrid({0, 0, 60, 60}, true, 2, 0).isEmpty()) << "no major line in one cell";
    // 393 × 852: 8 columns and 18 rows, so 39 + 89 lines inside, of which 7 + 17 major.
    EXPECT_EQ(subpaths(clipboardGrid({0, 0, 393, 852}, true, 3, 47)), 24);
    EXPECT_EQ(subpaths(clipboardGrid({0, 0, 393, 852}, false, 3, 47)), 128 - 24);
}

bool startsAt(const QPainterPath& path, QPointF point) {
    for (int i = 0; i < path.elementCount(); ++i) {
        if (path.elementAt(i).isMoveTo() && QPointF(path.elementAt(i)) == point) {
            return true;
        }
    }
    return false;
}

TEST(ClipboardGridTest, MinorLinesSitOnPixelCentresAndSideLinesBendTowardTheMiddle) {
    // 400 × 800 at scale 2: 40 vertical lines 10 points apart.
    EXPECT_TRUE(startsAt(clipboardGrid({0, 0, 400, 800}, false, 2, 0), {80.25, 0}));
    EXPECT_TRUE(startsAt(clipboardGrid({0, 0, 400, 800}, true, 2, 0), {100, 0})) << "major lines are not snapped";
    const QPainterPath minor = clipboardGrid({0, 0, 400, 800}, false, 2, 0);
    // Bending moves this start right and above the rectangle, so it is compared by inequality,
    // unlike the straight line at 80.25.
    const QPointF first = minor.elementAt(0); // the first line's top, 10.25 points from the left
    EXPECT_GT(first.x(), 10.25);
    EXPECT_LT(first.y(), 0);
}

TEST(ClipboardGridTest, OnlyTheIslandScreenBendsLinesAroundTheIsland) {
    const QPainterPath island = clipboardGrid({0, 0, 393, 852}, false, 3, 59);
    EXPECT_NE(island, clipboardGrid({0, 0, 393, 852}, false, 3, 47));
    // At 392 points wide the inset of 59 changes nothing: width and inset must both match.
    EXPECT_EQ(clipboardGrid({0, 0, 392, 852}, false, 3, 59), clipboardGrid({0, 0, 392, 852}, false, 3, 47));
}

} // namespace
} // namespace tavrin::clipboardtab
