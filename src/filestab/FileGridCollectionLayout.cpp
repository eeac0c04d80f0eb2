/*
 * Turns the slot arithmetic of the grid into frames in content coordinates. prepare() reads the
 * view and caches the grid, the item count, the top padding and the content size; the frame
 * queries then work from that cache, so they answer for the state of the last prepare(). Section 0
 * alone is laid out.
 */
#include "FileGridCollectionLayout.h"

#include "ui/collection/CollectionView.h"

#include <algorithm>
#include <cmath>

namespace tavrin::filestab {

using ui::collection::IndexPath;
using ui::collection::LayoutAttributes;

void FileGridCollectionLayout::prepare() {
    const auto* view = collectionView();
    if (!view) {
        return;
    }
    grid_ = {view->viewportSize().width(), captionHeight_};
    count_ = view->numberOfSections() > 0 ? view->numberOfItems(0) : 0;
    // The padded count is a multiple of three, so the division below is exact: 7 files get 2
    // leading slots, 9 in all, 3 rows.
    const std::size_t slots = std::size_t(count_) + FileGridLayout::leadingSlots(std::size_t(count_));
    const std::size_t rows = slots / FileGridLayout::kColumns;
    const double height = rows == 0 ? 0 : double(rows) * grid_.rowStep() - FileGridLayout::kRowGap;
    const auto insets = view->adjustedContentInset();
    const double visible = view->viewportSize().height() - insets.top - insets.bottom;
    // Rows of 300 in 500 visible points start at 200; taller content gets no padding and scrolls.
    topPadding_ = std::max(visible - height, 0.0);
    contentSize_ = {grid_.width, height + topPadding_};
}

QRectF FileGridCollectionLayout::itemFrame(int item) const {
    const auto slot = FileGridLayout::slot(std::size_t(item), std::size_t(count_));
    return {FileGridLayout::kInset + double(slot.column) * grid_.columnStep(),
            topPadding_ + double(slot.row) * grid_.rowStep(), grid_.columnWidth(), grid_.cellHeight()};
}

std::vector<LayoutAttributes> FileGridCollectionLayout::layoutAttributesForElements(const QRectF& rect) const {
    std::vector<LayoutAttributes> attributes;
    for (int item = 0; item < count_; ++item) {
        const QRectF frame = itemFrame(item);
        if (frame.intersects(rect)) {
            attributes.push_back({{0, item}, frame});
        }
    }
    return attributes;
}

std::optional<LayoutAttributes> FileGridCollectionLayout::layoutAttributesForItem(const IndexPath& indexPath) const {
    if (indexPath.section != 0 || indexPath.item < 0 || indexPath.item >= count_) {
        return std::nullopt;
    }
    return LayoutAttributes{indexPath, itemFrame(indexPath.item)};
}

bool FileGridCollectionLayout::shouldInvalidateLayout(const QRectF& newBounds) const {
    const auto* view = collectionView();
    // Scrolling moves only the origin, which leaves the cached frames valid.
    return !view || view->bounds().size() != newBounds.size();
}

double FileGridCollectionLayout::bottomOffset() const {
    const auto* view = collectionView();
    if (!view) {
        return 0;
    }
    // Short content was padded to the visible height, so it yields exactly the negative top inset.
    return std::max(contentSize_.height() + view->adjustedContentInset().bottom - view->viewportSize().height(),
                    -view->adjustedContentInset().top);
}

} // namespace tavrin::filestab
