/*
 * Answers the collection view's layout questions from a BottomAlignedGridLayout that knows a
 * single section. prepare() gives it the viewport, scale, insets and item count, and the other
 * methods read the frames it worked out, so prepare() has to run first.
 */
#include "GridCollectionLayout.h"

#include "ui/collection/CollectionView.h"

namespace tavrin::gallery {

void GridCollectionLayout::prepare() {
    const auto* view = collectionView();
    // Without a view the grid keeps what it was last given.
    if (!view) {
        return;
    }
    const auto insets = view->adjustedContentInset();
    grid_.prepare({view->viewportSize(), view->displayScale(), insets.top, insets.bottom},
                  view->numberOfSections() > 0 ? view->numberOfItems(0) : 0);
}

std::vector<ui::collection::LayoutAttributes>
GridCollectionLayout::layoutAttributesForElements(const QRectF& rect) const {
    std::vector<ui::collection::LayoutAttributes> attributes;
    for (int item : grid_.itemsIn(rect)) {
        // The frame is used unchecked: this relies on itemsIn() naming only items that have one.
        attributes.push_back({{0, item}, *grid_.itemFrame(item)});
    }
    return attributes;
}

std::optional<ui::collection::LayoutAttributes>
GridCollectionLayout::layoutAttributesForItem(const ui::collection::IndexPath& indexPath) const {
    // Items outside section 0 have no place, as prepare() counts only that section.
    if (indexPath.section != 0) {
        return std::nullopt;
    }
    const auto frame = grid_.itemFrame(indexPath.item);
    return frame ? std::optional(ui::collection::LayoutAttributes{indexPath, *frame}) : std::nullopt;
}

bool GridCollectionLayout::shouldInvalidateLayout(const QRectF& newBounds) const {
    const auto* view = collectionView();
    // With no view there are no old bounds to compare, so the answer is to lay out again.
    return !view || BottomAlignedGridLayout::invalidatesForBoundsChange(view->bounds(), newBounds);
}

QPointF GridCollectionLayout::targetContentOffset(QPointF proposed) const {
    return collectionView() ? grid_.targetContentOffset(proposed) : proposed;
}

} // namespace tavrin::gallery
