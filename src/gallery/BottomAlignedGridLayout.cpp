/*
 * Computes tile frames for a grid filled from its bottom right corner. prepare() stores the
 * viewport and derives the tile side, the empty slots, the top padding and the content size. The
 * const queries read that state, so they answer for the last prepared item count. A tile's row and
 * column come from its slot, which is its index plus leadingSlots_.
 */
#include "BottomAlignedGridLayout.h"

#include "GridGeometry.h"

#include <algorithm>
#include <cmath>

namespace tavrin::gallery {

void BottomAlignedGridLayout::prepare(const Viewport& viewport, int itemCount) {
    viewport_ = viewport;
    itemCount_ = std::max(itemCount, 0);
    itemSide_ = tileSide(viewport.bounds.width(), viewport.scale);
    // With 7 items, 7 % 3 = 1 leaves 2 empty slots: the items take slots 2 to 8 in 3 rows, and the
    // last one ends its row.
    leadingSlots_ = itemCount_ % columns == 0 ? 0 : columns - itemCount_ % columns;
    const int rows = (itemCount_ + leadingSlots_) / columns;
    // Each pitch includes a gap, but the last row has none below it; with no rows the max gives 0
    // instead of -3.
    const double height = std::max(pitch() * rows - spacing, 0.0);
    // The top inset is not subtracted: short content rests on the bottom inset.
    topPadding_ = std::max(viewport.bounds.height() - viewport.insetBottom - height, 0.0);
    contentSize_ = QSizeF(viewport.bounds.width(), height + topPadding_);
}

std::optional<QRectF> BottomAlignedGridLayout::itemFrame(int item) const {
    if (item < 0 || item >= itemCount_) {
        return std::nullopt;
    }
    const int slot = leadingSlots_ + item;
    return QRectF(pitch() * (slot % columns) + spacing, topPadding_ + pitch() * (slot / columns), itemSide_,
                  itemSide_);
}

std::vector<int> BottomAlignedGridLayout::itemsIn(const QRectF& rect) const {
    std::vector<int> items;
    if (itemCount_ < 1 || itemSide_ <= 0 || rect.bottom() <= topPadding_ || rect.top() >= contentSize_.height()) {
        return items;
    }
    const int firstRow = std::max(int(std::floor((rect.top() - topPadding_) / pitch())), 0);
    // Taking off the empty slots turns a row into an item index: with 2 of them, row 0 gives -2,
    // clamped to 0, and row 1 starts at item 1.
    const int start = std::clamp(firstRow * columns - leadingSlots_, 0, itemCount_);
    const int lastRow = int(std::floor((rect.bottom() - topPadding_) / pitch()));
    const int end = std::clamp((lastRow + 1) * columns - leadingSlots_, 0, itemCount_);
    for (int item = start; item < end; ++item) {
        // Rows are only a coarse choice; this drops tiles in columns or gaps the rect does not
        // touch.
        if (itemFrame(item)->intersects(rect)) {
            items.push_back(item);
        }
    }
    return items;
}

bool BottomAlignedGridLayout::invalidatesForBoundsChange(const QRectF& current, const QRectF& proposed) {
    return current.size() != proposed.size();
}

double BottomAlignedGridLayout::bottomOffset() const {
    // Content 1000 high in bounds of 600 with a bottom inset of 50 gives 450.
    return std::max(contentSize_.height() - viewport_.bounds.height() + viewport_.insetBottom, -viewport_.insetTop);
}

QPointF BottomAlignedGridLayout::targetContentOffset(QPointF proposed) const {
    return followsBottomDuringUpdate ? QPointF(proposed.x(), bottomOffset()) : proposed;
}

std::optional<QRectF> BottomAlignedGridLayout::bottomAnchoredFrame(int item, int count, double contentOffsetY) const {
    if (count != itemCount_) {
        return std::nullopt;
    }
    const auto frame = itemFrame(item);
    if (!frame) {
        return std::nullopt;
    }
    const double target = followsBottomDuringUpdate ? bottomOffset() : contentOffsetY;
    // Shifts the frame by the scroll still to come: at offset 100 with target 450 it moves up by
    // 350.
    return frame->translated(0, contentOffsetY - target);
}

int BottomAlignedGridLayout::recentCapacity(QSizeF size, double bottomInset, double scale) {
    // The negated comparison also catches a NaN scale.
    if (!(scale > 0)) {
        // No screen to measure: the smallest capacity rather than a division by zero.
        return columns * 7;
    }
    const double side = std::floor(scale * std::max(size.width() - 12, 0.0) / 3) / scale;
    const int rows = int(std::ceil(std::max(size.height() - bottomInset, 0.0) / std::max(side + spacing, 1.0)));
    // A height of 750 above the inset with a 126 point side gives 750 / 129, so 6 rows, then 9
    // with the spare ones: 27 items.
    return columns * std::min(std::max(rows + 3, 7), 12);
}

} // namespace tavrin::gallery
