#pragma once

#include "Geometry.h"

#include <QPointF>
#include <QSizeF>
#include <optional>
#include <vector>

namespace tavrin::ui::collection {

class CollectionView;

// The geometry of a collection: where each item goes and how large the content is. The view calls
// prepare() before it next asks for frames whenever the layout was invalidated (a new set of items, a
// bounds change the layout asks for, or invalidateLayout()); everything else reads what prepare() left.
// A layout reads its view (counts, bounds, insets, display scale) through collectionView(), which is
// null until a view takes the layout.
class CollectionLayout {
public:
    virtual ~CollectionLayout() = default;

    const CollectionView* collectionView() const { return view_; }

    virtual void prepare() {}
    virtual QSizeF contentSize() const = 0;
    // Attributes of the items whose frames meet `rect`, in index order.
    virtual std::vector<LayoutAttributes> layoutAttributesForElements(const QRectF& rect) const = 0;
    virtual std::optional<LayoutAttributes> layoutAttributesForItem(const IndexPath& indexPath) const = 0;
    // Asked before the view's bounds become `newBounds`, scrolling included. By default a change of size
    // invalidates and a scroll does not.
    virtual bool shouldInvalidateLayout(const QRectF& newBounds) const;
    // The offset the view moves to after its items changed, given the offset it has.
    virtual QPointF targetContentOffset(QPointF proposed) const { return proposed; }

    // Asks the attached view to prepare the layout again before its next layout pass.
    void invalidateLayout();

private:
    friend class CollectionView;
    CollectionView* view_ = nullptr;
};

} // namespace tavrin::ui::collection
