#pragma once

#include "FileGridLayout.h"
#include "ui/collection/CollectionLayout.h"

namespace tavrin::filestab {

// The Files grid as its collection view's layout: the grid's slots in content coordinates, the cells
// inset 18 points on each side, and content shorter than the viewport resting on its bottom inset, so
// the newest file stays at the bottom right.
class FileGridCollectionLayout final : public ui::collection::CollectionLayout {
public:
    explicit FileGridCollectionLayout(double captionHeight) : captionHeight_(captionHeight) {}

    const FileGridLayout& grid() const { return grid_; }

    void prepare() override;
    QSizeF contentSize() const override { return contentSize_; }
    std::vector<ui::collection::LayoutAttributes> layoutAttributesForElements(const QRectF& rect) const override;
    std::optional<ui::collection::LayoutAttributes>
    layoutAttributesForItem(const ui::collection::IndexPath& indexPath) const override;
    bool shouldInvalidateLayout(const QRectF& newBounds) const override;

    // The cell of entry `item` in content coordinates.
    QRectF itemFrame(int item) const;
    // The offset at which the last row rests on the bottom inset.
    double bottomOffset() const;

private:
    double captionHeight_;
    FileGridLayout grid_;
    int count_ = 0;
    double topPadding_ = 0;
    QSizeF contentSize_;
};

} // namespace tavrin::filestab
