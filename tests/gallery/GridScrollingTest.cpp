#include "gallery/GridScrolling.h"

#include <gtest/gtest.h>

namespace tavrin::gallery {
namespace {

// 800 points tall, insets of 50 and 100, the indicator inset as the content.
GridScroll scrollOver(double contentHeight, double offsetY = 0) {
    GridScroll scroll;
    scroll.bounds = QRectF(0, offsetY, 390, 800);
    scroll.insetTop = scroll.indicatorTop = 46;
    scroll.insetBottom = scroll.indicatorBottom = 42;
    scroll.contentHeight = contentHeight;
    scroll.bottomOffset = std::max(contentHeight - 800 + 42, -46.0);
    scroll.offsetY = offsetY;
    return scroll;
}

TEST(GridScrolling, HandleLengthFollowsTheContent) {
    // A track of 700 points: 800 - 46 - 42 - 2 x 4.
    GridScroll scroll = scrollOver(3000);
    ASSERT_DOUBLE_EQ(HandleTrack::of(scroll).max - HandleTrack::of(scroll).min, 704);
    scroll.indicatorTop = 48;
    scroll.indicatorBottom = 44;
    const HandleTrack track = HandleTrack::of(scroll);
    ASSERT_DOUBLE_EQ(track.max - track.min, 700);
    EXPECT_NEAR(scrollHandleFrame(scroll).height(), 700.0 * 800 / 3000, 1e-9);
    scroll.contentHeight = 100000;
    EXPECT_DOUBLE_EQ(scrollHandleFrame(scroll).height(), 36);
    // At the top the handle starts at the track; at the newest end it ends there.
    scroll.offsetY = -46;
    scroll.bounds.moveTop(scroll.offsetY);
    EXPECT_EQ(scrollHandleFrame(scroll).topLeft(), QPointF(378, scroll.bounds.top() + track.min));
    scroll.offsetY = scroll.bottomOffset;
    scroll.bounds.moveTop(scroll.offsetY);
    EXPECT_DOUBLE_EQ(scrollHandleFrame(scroll).bottom(), scroll.bounds.top() + track.max);
}

TEST(GridScrolling, ProgressAndLimits) {
    const GridScroll scroll = scrollOver(10000, 4000);
    EXPECT_NEAR(scroll.progress(), 4046.0 / (9242 + 46), 1e-12);
    EXPECT_DOUBLE_EQ(scroll.offsetAt(0), -46);
    EXPECT_DOUBLE_EQ(scroll.offsetAt(1), 9242);
    EXPECT_DOUBLE_EQ(scroll.clampedOffset(-500), -46);
    EXPECT_DOUBLE_EQ(scroll.clampedOffset(20000), 9242);
    EXPECT_TRUE(scroll.canScroll());
    EXPECT_FALSE(scrollOver(500).canScroll());
}

TEST(IndicatorScrub, ReachesBothEndsOfTheTrackWhereverItStarts) {
    GridScroll scroll = scrollOver(10000);
    const HandleTrack track = HandleTrack::of(scroll);
    const double middle = (track.min + track.max) / 2;
    struct Case {
        double startY, startProgress, fingerY, progress;
    } cases[] = {
        {middle, 0.5, track.min, 0},
        {middle, 0.5, track.max, 1},
        {middle, 0.5, (track.min + middle) / 2, 0.25},
        // Started low on the track at progress 0.1: the way up covers 0.1, the way down 0.9.
        {track.max - 100, 0.1, track.max - 150, 0.1 - 50 * 0.1 / (track.max - 100 - track.min)},
        {track.max - 100, 0.1, track.max - 50, 0.55},
        // Beyond the track's ends the progress stays within 0...1.
        {middle, 0.5, -300, 0},
        {middle, 0.5, 2000, 1},
    };
    IndicatorScrub scrub;
    EXPECT_EQ(scrub.offsetFor(middle, scroll), std::nullopt);
    for (const Case& c : cases) {
        scrub.begin(c.startY, c.startProgress);
        EXPECT_NEAR(*scrub.offsetFor(c.fingerY, scroll), scroll.offsetAt(c.progress), 1e-9) << c.fingerY;
    }
    scrub.end();
    EXPECT_FALSE(scrub.active());
    EXPECT_TRUE(IndicatorScrub::startsAt(372, scroll.bounds));
    EXPECT_FALSE(IndicatorScrub::startsAt(371.9, scroll.bounds));
}

TEST(WarmWindow, RowsAroundTheViewport) {
    // Side 126: 7 visible rows; scrolled to row 10 of 1000 items with one leading slot.
    const auto window = WarmWindow::around(10 * 129 + 20, 800, 126, 0, 1, 1000, 1000);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->visibleRows, 7);
    EXPECT_EQ(window->firstRow, 10);
    EXPECT_EQ(window->start, 3 * 3 - 1);
    EXPECT_EQ(window->end, 24 * 3 - 1);
    EXPECT_FALSE(window->movedFrom(12));
    EXPECT_TRUE(window->movedFrom(13));
    EXPECT_TRUE(window->movedFrom(std::nullopt));
    const auto positions = window->positions(1000, 27);
    // The window and the oldest page make 0..<71; the newest 27 come on top.
    EXPECT_EQ(positions.size(), std::size_t(71 + 27));
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_EQ(positions.front(), 0);
    EXPECT_EQ(positions.back(), 999);

    // One row a page: any row counts as a move.
    const auto tiny = WarmWindow::around(129 * 5, 100, 126, 0, 0, 300, 300);
    EXPECT_FALSE(tiny->movedFrom(5));
    EXPECT_TRUE(tiny->movedFrom(6));
    // The window never reaches past the displayed assets.
    const auto few = WarmWindow::around(0, 800, 126, 0, 0, 12, 10);
    EXPECT_EQ(few->end, 10);
    EXPECT_EQ(WarmWindow::around(0, 800, 0, 0, 0, 10, 10), std::nullopt);
    EXPECT_EQ(WarmWindow::around(0, 800, 126, 0, 0, 0, 0), std::nullopt);
}

} // namespace
} // namespace tavrin::gallery
