/*
 * Connects a collection view to the Qt Quick scene. Layout and display requests become polish
 * calls, and the polish step runs any pending layout before it places one delegate item per
 * displayed cell and the scroll indicator. Input goes the other way: mouse and touch events pass
 * through one function that hands them to the view in scene coordinates. Delegate items are keyed
 * by cell address, so they are dropped when the view is replaced or destroyed, or when the
 * components change.
 */
#include "CollectionViewItem.h"


#include <QMouseEvent>
#include <QQmlContext>
#include <QQuickWindow>
#include <QSGSimpleRectNode>
#include <QTouchEvent>
#include <QWheelEvent>
#include <algorithm>

namespace tavrin::ui::collection {

// The vertical scroll indicator: a thin bar over the cells at the right edge.
class ScrollIndicatorItem final : public QQuickItem {
public:
    explicit ScrollIndicatorItem(QQuickItem* parent) : QQuickItem(parent) {
        // Without this flag Qt Quick does not call updatePaintNode for the item.
        setFlag(ItemHasContents);
        // Delegates are siblings of the bar and are created later, so at equal z they would be
        // painted over it.
        setZ(1000);
        setVisible(false);
    }

    void setColor(const QColor& color) {
        color_ = color;
        update();
    }

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override {
        // The old node is null on the first paint or after the scene graph was released. The cast
        // holds because this method creates no other node type, and the scene graph owns the node
        // it returns.
        auto* node = static_cast<QSGSimpleRectNode*>(old);
        if (!node) {
            node = new QSGSimpleRectNode;
        }
        node->setRect(boundingRect());
        node->setColor(color_);
        return node;
    }

private:
    QColor color_;
};

namespace {
constexpr double kIndicatorWidth = 3;
constexpr double kIndicatorMargin = 3;
constexpr double kIndicatorMinimumLength = 36;
} // namespace

CollectionViewItem::CollectionViewItem(QQuickItem* parent)
    : QQuickItem(parent), indicator_(new ScrollIndicatorItem(this)) {
    // Qt Quick items receive neither mouse buttons nor touches unless they ask for them. Clipping
    // cuts off cells that only partly fit in the viewport.
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptTouchEvents(true);
    setClip(true);
    indicator_->setColor(indicatorColor_);
}

CollectionViewItem::~CollectionViewItem() {
    // The view is not owned and may outlive this item, so it must not keep the item as its host.
    detach();
}

void CollectionViewItem::detach() {
    if (view_) {
        // Touches end while the view still has its host; clearing the host first would leave them
        // to be cancelled without one.
        view_->cancelTouches();
        view_->setHost(nullptr);
    }
    dropDelegates();
}

void CollectionViewItem::dropDelegates() {
    delegateItems_.clear();
}

void CollectionViewItem::setView(CollectionView* view) {
    if (view_ == view) {
        return;
    }
    detach();
    view_ = view;
    // Detaching leaves the destroyed connection in place, so the unique connection type prevents a
    // duplicate when the same view is set again later.
    if (view_) {
        // The view's cells go with it; so must the delegates that show them.
        connect(view_, &QObject::destroyed, this, &CollectionViewItem::dropDelegates, Qt::UniqueConnection);
        view_->setHost(this);
        view_->setViewportSize(size());
        view_->setNeedsLayout();
    }
    polish();
    Q_EMIT viewChanged();
}

void CollectionViewItem::setDelegate(QQmlComponent* delegate) {
    if (delegate_ == delegate) {
        return;
    }
    // Existing items were built from the former component; the next polish makes new ones for the
    // displayed cells.
    dropDelegates();
    delegate_ = delegate;
    polish();
    Q_EMIT delegateChanged();
}

double CollectionViewItem::displayScale() const {
    // An explicit scale wins. Otherwise the window's ratio is used, but at least 1, and 1 when
    // there is no window.
    if (displayScale_ > 0) {
        return displayScale_;
    }
    return window() ? std::max(window()->effectiveDevicePixelRatio(), 1.0) : 1.0;
}

void CollectionViewItem::setDelegates(const QVariantMap& delegates) {
    if (delegates_ == delegates) {
        return;
    }
    dropDelegates();
    delegates_ = delegates;
    polish();
    Q_EMIT delegateChanged();
}

void CollectionViewItem::setDisplayScale(qreal scale) {
    if (displayScale_ == scale) {
        return;
    }
    displayScale_ = scale;
    // The layout rounds to this scale, so its frames have to be prepared again.
    if (view_) {
        view_->invalidateLayout();
    }
    Q_EMIT displayScaleChanged();
}

void CollectionViewItem::setIndicatorColor(const QColor& color) {
    if (indicatorColor_ == color) {
        return;
    }
    indicatorColor_ = color;
    indicator_->setColor(color);
    Q_EMIT indicatorColorChanged();
}

QQuickItem* CollectionViewItem::delegateItem(const CollectionCell& cell) const {
    const auto found = delegateItems_.find(&cell);
    return found == delegateItems_.end() ? nullptr : found->second.get();
}

std::optional<QPointF> CollectionViewItem::windowOrigin() const {
    if (!window()) {
        return std::nullopt;
    }
    return mapToScene(QPointF(0, 0));
}

QQmlComponent* CollectionViewItem::componentFor(const CollectionCell& cell) const {
    // A missing entry, or one that is not a component, casts to null and falls through to the
    // common delegate.
    if (auto* chosen = qobject_cast<QQmlComponent*>(delegates_.value(cell.reuseIdentifier()).value<QObject*>())) {
        return chosen;
    }
    return delegate_;
}

QQuickItem* CollectionViewItem::makeDelegate(CollectionCell& cell) {
    QQmlComponent* component = componentFor(cell);
    if (!component) {
        return nullptr;
    }
    // The creation context lets the delegate resolve ids of the document that declares it. The
    // item's own context is the fallback for a component without one.
    QQmlContext* context = component->creationContext();
    if (!context) {
        context = qmlContext(this);
    }
    // The cell is passed as an initial property so that it is set before the delegate's bindings
    // are first evaluated; setting it afterwards would let them see no cell.
    QObject* made = component->createWithInitialProperties({{QStringLiteral("cell"), QVariant::fromValue(&cell)}},
                                                           context);
    auto* item = qobject_cast<QQuickItem*>(made);
    // Covers both a failed creation, where made is null and the delete does nothing, and an object
    // that is not an Item. No entry is stored, so the next polish tries again.
    if (!item) {
        delete made;
        qWarning("A collection view's delegate must be an Item");
        return nullptr;
    }
    item->setParentItem(this);
    // The map's unique_ptr owns the item; the parent set above only places it in the scene.
    delegateItems_.emplace(&cell, item);
    return item;
}

void CollectionViewItem::updatePolish() {
    if (!view_) {
        return;
    }
    // Must precede the loop, which reads the displayed flags and frames this pass updates. A
    // single time is then used for all cells so that they move together.
    view_->layoutIfNeeded();
    const double now = view_->scheduler().clock().mediaTime();
    const QPointF offset = view_->contentOffset();
    // Walks pooled cells as well as displayed ones, because the items of cells that have gone must
    // be hidden. They are kept for when the cell is reused.
    for (CollectionCell* cell : view_->allCells()) {
        QQuickItem* item = delegateItem(*cell);
        if (!item && cell->isDisplayed()) {
            item = makeDelegate(*cell);
        }
        if (!item) {
            continue;
        }
        item->setVisible(cell->isDisplayed());
        if (cell->isDisplayed()) {
            const QRectF frame = view_->presentationFrame(*cell, now);
            // Converts content coordinates to item coordinates: a frame at y 1200 with an offset
            // of 1000 is placed at 200.
            item->setPosition(frame.topLeft() - offset);
            item->setSize(frame.size());
            item->setOpacity(view_->presentationOpacity(*cell, now));
        }
    }
    placeIndicator(now);
}

void CollectionViewItem::placeIndicator(double now) {
    const QSizeF content = view_->contentSize();
    const double viewport = height();
    const EdgeInsets insets = view_->verticalScrollIndicatorInsets();
    const double track = viewport - insets.top - insets.bottom - 2 * kIndicatorMargin;
    const double scrollable = view_->maximumOffsetY() - view_->minimumOffsetY();
    // Beyond hiding a needless bar, these tests keep the divisor scrollable above zero in the
    // steps below.
    const bool shown = view_->scrollIndicatorShown(now) && scrollable > 0 && track > 0 && content.height() > 0;
    indicator_->setVisible(shown);
    if (!shown) {
        return;
    }
    const double total = content.height() + view_->adjustedContentInset().top + view_->adjustedContentInset().bottom;
    // The bar takes the share of the track that the viewport takes of the content. With a height
    // of 600 and no insets the track is 594: content of 6000 gives 59.4, while 60000 gives 5.94,
    // raised to 36. It never exceeds the track.
    double length = std::min(std::max(track * viewport / total, kIndicatorMinimumLength), track);
    double progress = (view_->contentOffset().y() - view_->minimumOffsetY()) / scrollable;
    // Beyond an edge the bar shortens instead of leaving its track.
    const double beyond = progress < 0 ? -progress : std::max(progress - 1, 0.0);
    // The overshoot is turned back into points and compared with the viewport: 60 points beyond an
    // edge in a 600 high view shorten a bar of 59.4 by a tenth, to 53.46. At most 80 percent is
    // taken off, and the length stays at 6 or more.
    length = std::max(length * (1 - std::min(beyond * scrollable / viewport, 0.8)), kIndicatorWidth * 2);
    progress = std::clamp(progress, 0.0, 1.0);
    // Only the track left over by the bar is travelled, so at progress 1 its lower end meets the
    // end of the track.
    indicator_->setPosition({width() - kIndicatorWidth - kIndicatorMargin,
                             insets.top + kIndicatorMargin + (track - length) * progress});
    indicator_->setSize({kIndicatorWidth, length});
}

void CollectionViewItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (view_) {
        view_->setViewportSize(newGeometry.size());
    }
    polish();
}

void CollectionViewItem::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange && view_) {
        // A new window brings a new display scale; none leaves the view in no window.
        view_->invalidateLayout();
    }
}

void CollectionViewItem::deliver(gestures::PointerPhase phase, int pointId, QPointF scenePosition, quint64 timestamp,
                                 Qt::KeyboardModifiers modifiers) {
    // Events that arrive while no view is set are dropped.
    if (view_) {
        const double time = clock_.time(phase, pointId, view_->scheduler().clock().mediaTime(), timestamp);
        view_->handlePointer({phase, pointId, scenePosition, time, modifiers});
    }
}

void CollectionViewItem::mousePressEvent(QMouseEvent* event) {
    deliver(gestures::PointerPhase::Pressed, kMousePointId, event->scenePosition(), event->timestamp(), event->modifiers());
}

void CollectionViewItem::mouseMoveEvent(QMouseEvent* event) {
    deliver(gestures::PointerPhase::Moved, kMousePointId, event->scenePosition(), event->timestamp(), event->modifiers());
}

void CollectionViewItem::mouseReleaseEvent(QMouseEvent* event) {
    deliver(gestures::PointerPhase::Released, kMousePointId, event->scenePosition(), event->timestamp(), event->modifiers());
}

void CollectionViewItem::mouseUngrabEvent() {
    // Once the grab is lost, a release may never arrive, so the view's touches are cancelled and
    // the clock forgets the sequence.
    clock_.reset();
    if (view_) {
        view_->cancelTouches();
    }
}

void CollectionViewItem::touchEvent(QTouchEvent* event) {
    // Accepting makes this item the grabber of the points, so their later moves and releases come
    // here too.
    event->accept();
    // A cancelled sequence brings no releases, so it is handled like a lost grab.
    if (event->type() == QEvent::TouchCancel) {
        touchUngrabEvent();
        return;
    }
    // One Qt event can carry several points; each reported change is delivered on its own with the
    // event's shared timestamp and no keyboard modifiers.
    forEachTouchChange(*event, [this, event](gestures::PointerPhase phase, int pointId, QPointF scenePosition) {
        deliver(phase, pointId, scenePosition, event->timestamp());
    });
}

void CollectionViewItem::wheelEvent(QWheelEvent* event) {
    if (!view_) {
        // Ignoring the event lets Qt offer it to the items beneath.
        event->ignore();
        return;
    }
    // Turning the wheel away from the user shows what is above.
    const double delta = event->pixelDelta().isNull() ? -event->angleDelta().y() / 120.0 * kWheelNotch
                                                      : -event->pixelDelta().y();
    // Pixel deltas are used as they are when present: 15 scrolls by -15. Otherwise an angle of
    // 120, one notch, becomes -100.
    view_->scrollBy(delta);
}

void CollectionViewItem::touchUngrabEvent() {
    clock_.reset();
    if (view_) {
        view_->cancelTouches();
    }
}

} // namespace tavrin::ui::collection
