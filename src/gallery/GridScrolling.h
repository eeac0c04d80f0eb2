#pragma once

#include <QRectF>
#include <optional>
#include <vector>

namespace tavrin::gallery {

// The vertical scroll position of the grid as its gestures see it.
struct GridScroll {
    double offsetY = 0;
    // The adjusted content insets.
    double insetTop = 0;
    double insetBottom = 0;
    // The vertical scroll indicator's insets.
    double indicatorTop = 0;
    double indicatorBottom = 0;
    QRectF bounds;
    double contentHeight = 0;
    // The offset that shows the newest row.
    double bottomOffset = 0;

    // 0 at the top of the content, 1 at the newest end.
    double progress() const;
    // The offset of a progress.
    double offsetAt(double progress) const;
    // Whether there is anything to scroll through.
    bool canScroll() const { return bottomOffset + insetTop > 0; }
    // Offsets a drag may reach: from the top inset to the newest end.
    double clampedOffset(double y) const;
};

// Where the scroll handle may run, from the top of the visible area: 4 points inside the scroll
// indicator's insets.
struct HandleTrack {
    double min = 0;
    double max = 0;

    static HandleTrack of(const GridScroll& scroll);
};

// The scroll handle: 8 points wide, its left edge 12 points inside the right edge, at least 36 points
// long, placed along the track by the progress.
QRectF scrollHandleFrame(const GridScroll& scroll);

// Presses and holds at the right edge of the grid, then slides: the progress moves linearly from where
// it started to 0 as the finger reaches the track's top and to 1 at its bottom, wherever it started.
class IndicatorScrub {
public:
    // The strip along the right edge where a scrub may start and a hold may not.
    static constexpr double edgeStrip = 18;

    static bool startsAt(double x, const QRectF& bounds) { return x >= bounds.right() - edgeStrip; }

    // `y` is the finger's height within the visible area.
    void begin(double y, double progress) { start_ = Start{y, progress}; }
    bool active() const { return start_.has_value(); }
    // The content offset for the finger at `y`; none when no scrub runs.
    std::optional<double> offsetFor(double y, const GridScroll& scroll) const;
    void end() { start_.reset(); }

private:
    struct Start {
        double y;
        double progress;
    };
    std::optional<Start> start_;
};

// The rows kept warm around the viewport, and when to warm them again.
struct WarmWindow {
    // The item range start..<end of the rows a page above to two pages below the first visible row.
    int start = 0;
    int end = 0;
    int firstRow = 0;
    int visibleRows = 1;
    int pageRows = 1;
    int pageSlots = 3;

    // None while there is nothing to warm (no side, no height, no assets).
    static std::optional<WarmWindow> around(double offsetY, double boundsHeight, double itemSide, double topPadding,
                                            int leadingSlots, int itemCount, int assetCount);
    // Whether the viewport moved far enough from the row last warmed: half a page of rows, or any row
    // when a page holds one.
    bool movedFrom(std::optional<int> lastWarmRow) const;

    // The sorted, distinct asset positions to warm: the window, the oldest page and the newest
    // max(page, capacity) assets.
    std::vector<int> positions(int assetCount, int capacity) const;
};

} // namespace tavrin::gallery
