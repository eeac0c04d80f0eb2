#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>
#include <vector>

namespace tavrin::gallery {

// The geometry of the Photos grid: three square columns 3 points apart, oldest first, the newest photo
// at the bottom right and the newest row always full (the empty slots open the oldest row). Content
// shorter than the screen rests just above the bottom inset.
//
// The layout keeps what its last prepare() computed; the collection view prepares it again after every
// invalidation (a change of the bounds' size or a new item list).
class BottomAlignedGridLayout {
public:
    static constexpr int columns = 3;
    static constexpr double spacing = 3;

    // What the collection view looks like at a layout pass.
    struct Viewport {
        QSizeF bounds;
        double scale = 1;
        // The adjusted content insets.
        double insetTop = 0;
        double insetBottom = 0;
    };

    // Set by the grid while it applies a new item list: the content offset is then pinned to the
    // newest end.
    bool followsBottomDuringUpdate = false;

    void prepare(const Viewport& viewport, int itemCount);

    int itemCount() const { return itemCount_; }
    double itemSide() const { return itemSide_; }
    double pitch() const { return itemSide_ + spacing; }
    double topPadding() const { return topPadding_; }
    int leadingSlots() const { return leadingSlots_; }
    QSizeF contentSize() const { return contentSize_; }

    // The frame of item `item` in content coordinates; none outside 0..<itemCount().
    std::optional<QRectF> itemFrame(int item) const;
    // The items whose frames intersect `rect`, in order.
    std::vector<int> itemsIn(const QRectF& rect) const;

    // Only a change of size lays the grid out again; a scroll moves the origin only.
    static bool invalidatesForBoundsChange(const QRectF& current, const QRectF& proposed);

    // The content offset y at which the last row rests just above the bottom inset, or the top of
    // content shorter than the screen.
    double bottomOffset() const;
    QPointF targetContentOffset(QPointF proposed) const;
    // Where item `item` will be seen, in content coordinates, once the grid has scrolled to its target
    // (the newest end while following it, else where it is now). None when `count` is not the prepared
    // item count.
    std::optional<QRectF> bottomAnchoredFrame(int item, int count, double contentOffsetY) const;

    // How many newest items three rows more than a screenful hold: 21 to 36. The scale is taken as
    // given here.
    static int recentCapacity(QSizeF size, double bottomInset, double scale);

private:
    Viewport viewport_;
    int itemCount_ = 0;
    double itemSide_ = 0;
    double topPadding_ = 0;
    int leadingSlots_ = 0;
    QSizeF contentSize_;
};

} // namespace tavrin::gallery
