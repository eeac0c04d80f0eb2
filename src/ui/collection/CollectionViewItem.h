#pragma once

#include "CollectionView.h"
#include "ui/PointerInput.h"

#include <QColor>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <unordered_map>

namespace tavrin::ui::collection {

class ScrollIndicatorItem;

// The Qt Quick host of a CollectionView: it gives the view its size and place in the window, feeds it
// the mouse (as one touch) and touches in window coordinates, stamped with the view's media clock, and
// draws it. The mouse wheel and touchpads scroll it too (ScrollView::scrollBy). Each cell the view makes gets one instance of `delegate`, made with the cell as its `cell`
// property and kept with the cell, so delegates are pooled as the cells are; every layout pass or frame
// of the view places the delegates of displayed cells where they are drawn and hides the others.
// Delegates only draw: the view's gesture set takes every touch. The view belongs to its owner, who
// must keep it while the item shows it.
class CollectionViewItem : public QQuickItem, public CollectionHost {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tavrin::ui::collection::CollectionView* view READ view WRITE setView NOTIFY viewChanged)
    Q_PROPERTY(QQmlComponent* delegate READ delegate WRITE setDelegate NOTIFY delegateChanged)
    // Delegates by reuse identifier (name to Component); a cell whose identifier is not here gets `delegate`.
    Q_PROPERTY(QVariantMap delegates READ delegates WRITE setDelegates NOTIFY delegateChanged)
    // Points per device pixel the layout rounds to; 0 (the default) takes the window's.
    Q_PROPERTY(qreal displayScale READ displayScale WRITE setDisplayScale NOTIFY displayScaleChanged)
    Q_PROPERTY(QColor indicatorColor READ indicatorColor WRITE setIndicatorColor NOTIFY indicatorColorChanged)

public:
    // The touch id given to the mouse; touch ids from Qt are never negative.
    static constexpr int kMousePointId = -1;
    // Points one notch of a mouse wheel scrolls (a touchpad gives its own points).
    static constexpr double kWheelNotch = 100;

    explicit CollectionViewItem(QQuickItem* parent = nullptr);
    ~CollectionViewItem() override;

    CollectionView* view() const { return view_; }
    void setView(CollectionView* view);
    QQmlComponent* delegate() const { return delegate_; }
    void setDelegate(QQmlComponent* delegate);
    QVariantMap delegates() const { return delegates_; }
    void setDelegates(const QVariantMap& delegates);
    double displayScale() const override;
    void setDisplayScale(qreal scale);
    QColor indicatorColor() const { return indicatorColor_; }
    void setIndicatorColor(const QColor& color);
    // The delegate item drawing `cell`, if it has one yet.
    QQuickItem* delegateItem(const CollectionCell& cell) const;

    void setNeedsLayout() override { polish(); }
    void setNeedsDisplay() override { polish(); }
    std::optional<QPointF> windowOrigin() const override;

Q_SIGNALS:
    void viewChanged();
    void delegateChanged();
    void displayScaleChanged();
    void indicatorColorChanged();

protected:
    void updatePolish() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;
    void touchEvent(QTouchEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void touchUngrabEvent() override;

private:
    void deliver(gestures::PointerPhase phase, int pointId, QPointF scenePosition, quint64 timestamp,
                 Qt::KeyboardModifiers modifiers = {});
    void detach();
    void dropDelegates();
    QQuickItem* makeDelegate(CollectionCell& cell);
    QQmlComponent* componentFor(const CollectionCell& cell) const;
    void placeIndicator(double now);

    QPointer<CollectionView> view_;
    QPointer<QQmlComponent> delegate_;
    QVariantMap delegates_;
    qreal displayScale_ = 0;
    QColor indicatorColor_ = QColor(0, 0, 0, 110);
    std::unordered_map<const CollectionCell*, std::unique_ptr<QQuickItem>> delegateItems_;
    ScrollIndicatorItem* indicator_;
    PointerClock clock_;
};

} // namespace tavrin::ui::collection
