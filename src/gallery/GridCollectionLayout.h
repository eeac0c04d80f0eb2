/*
 * Adapts BottomAlignedGridLayout, which does the arithmetic, to the collection view's layout
 * interface. The view calls the overrides, while other code reaches the same grid object through
 * grid().
 */
#pragma once

#include "BottomAlignedGridLayout.h"
#include "ui/collection/CollectionLayout.h"

namespace tavrin::gallery {

// The bottom-aligned grid as its collection view's layout.
class GridCollectionLayout final : public ui::collection::CollectionLayout {
public:
    // Writable access to the very object the overrides read, so a change made here shows in their
    // answers.
    BottomAlignedGridLayout& grid() { return grid_; }
    const BottomAlignedGridLayout& grid() const { return grid_; }

    void prepare() override;
    QSizeF contentSize() const override { return grid_.contentSize(); }
    std::vector<ui::collection::LayoutAttributes> layoutAttributesForElements(const QRectF& rect) const override;
    std::optional<ui::collection::LayoutAttributes>
    layoutAttributesForItem(const ui::collection::IndexPath& indexPath) const override;
    bool shouldInvalidateLayout(const QRectF& newBounds) const override;
    QPointF targetContentOffset(QPointF proposed) const override;

private:
    BottomAlignedGridLayout grid_;
};

} // namespace tavrin::gallery
