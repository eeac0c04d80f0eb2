#pragma once

#include "CollectionCell.h"
#include "CollectionLayout.h"
#include "ScrollView.h"

#include <QHash>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tavrin::ui::collection {

class CollectionView;

// Counts and cells of a collection. The view keeps the counts it last read (at reloadData or with an
// update), so a data source changes what it shows only through the view.
class CollectionDataSource {
public:
    virtual ~CollectionDataSource() = default;
    virtual int numberOfSections(const CollectionView&) const = 0;
    virtual int numberOfItems(const CollectionView&, int section) const = 0;
    // A cell dequeued from the view (dequeueReusableCell) and configured for the item.
    virtual CollectionCell& cellForItem(CollectionView&, const IndexPath&) = 0;
};

// Items about to be needed. The prefetch window reaches a viewport's height above and below the visible
// area; an item is announced when it enters the window without being visible, and cancelled if it
// leaves the window before it has been shown. An item that scrolls out of sight but stays within the
// window is not announced again.
class CollectionPrefetchDataSource {
public:
    virtual ~CollectionPrefetchDataSource() = default;
    virtual void prefetchItems(CollectionView&, const std::vector<IndexPath>&) = 0;
    virtual void cancelPrefetching(CollectionView&, const std::vector<IndexPath>&) = 0;
};

class CollectionViewDelegate : public ScrollViewDelegate {
public:
    // A cell is about to show, or has gone (scrolled away, or its item was deleted).
    virtual void willDisplay(CollectionView&, CollectionCell&, const IndexPath&) {}
    virtual void didEndDisplaying(CollectionView&, CollectionCell&, const IndexPath&) {}
    // After every layout pass: a scroll, a resize, an update.
    virtual void didLayout(CollectionView&) {}
};

// A scroll view that shows the items of a data source where a pluggable layout puts them. Cells are
// made by reuse identifier and pooled: only the items whose frames meet the bounds have cells, in a
// layout pass that runs before drawing (see ScrollView). Updates (performUpdates, or a
// DiffableDataSource's apply) keep the cells of items that stay, animate them to their new frames when
// asked, and complete after the update: on the scheduler's next turn, or when the animation is over.
class CollectionView : public ScrollView {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Controllers make their collection views")

public:
    // How long an animated update moves its cells.
    static constexpr double kUpdateAnimationDuration = 0.3;

    using CellFactory = std::function<std::unique_ptr<CollectionCell>()>;

    CollectionView(Scheduler& scheduler, animation::FrameClock& frames, std::unique_ptr<CollectionLayout> layout,
                   QObject* parent = nullptr);
    ~CollectionView() override;

    CollectionLayout& layout() const { return *layout_; }
    void setDataSource(CollectionDataSource* dataSource);
    void setDelegate(CollectionViewDelegate* delegate);
    void setPrefetchDataSource(CollectionPrefetchDataSource* prefetch);

    // Cells.
    void registerCell(const QString& reuseIdentifier, CellFactory factory);
    // A pooled cell of that identifier (prepared for reuse) or a new one. Only data sources dequeue, and
    // only while the view asks them for a cell. An unregistered identifier is a programming error.
    CollectionCell& dequeueReusableCell(const QString& reuseIdentifier, const IndexPath& indexPath);
    // Every cell the view made, displayed or pooled, in the order they were made.
    std::vector<CollectionCell*> allCells() const;

    // What the view shows, as of the last layout pass.
    int numberOfSections() const { return static_cast<int>(counts_.size()); }
    int numberOfItems(int section) const;
    std::vector<CollectionCell*> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleItems() const;
    CollectionCell* cellForItem(const IndexPath& indexPath) const;
    std::optional<IndexPath> indexPathForCell(const CollectionCell& cell) const;
    // The item whose frame holds a point in content coordinates.
    std::optional<IndexPath> indexPathForItem(QPointF contentPoint) const;
    std::optional<LayoutAttributes> layoutAttributesForItem(const IndexPath& indexPath) const;
    // A displayed cell's frame in window coordinates; none while the view or the cell is not on screen.
    std::optional<QRectF> windowFrame(const CollectionCell& cell) const;
    // Where a cell is drawn at `now`: its frame, or on its way there while an update animates it; and its
    // opacity (an inserted cell fades in).
    QRectF presentationFrame(const CollectionCell& cell, double now) const;
    double presentationOpacity(const CollectionCell& cell, double now) const;
    bool isAnimatingUpdate() const { return animation_.has_value(); }
    std::set<IndexPath> prefetchedItems() const { return prefetched_; }

    // Data changes.
    // Reads the counts again and drops every cell; the next pass asks for all visible cells anew.
    void reloadData();
    // The data source now has `counts` items per section; `moved` tells where an item that stays went
    // (none: it was deleted). An update that comes while another animates finishes that one first.
    using ItemMap = std::function<std::optional<IndexPath>(const IndexPath& before)>;
    void performUpdates(std::vector<int> counts, const ItemMap& moved, bool animated, std::function<void()> completion);
    void invalidateLayout();

protected:
    void boundsWillChange(const QRectF& newBounds) override;
    void layoutSubviews() override;

private:
    struct UpdateAnimation {
        double startedAt;
        std::map<const CollectionCell*, QRectF> from;
        std::set<const CollectionCell*> inserted;
        std::function<void()> completion;
    };

    void prepareLayoutIfNeeded();
    std::vector<int> readCounts() const;
    bool isValid(const IndexPath& indexPath) const;
    std::map<IndexPath, QRectF> itemsIn(const QRectF& rect) const;
    void updateVisibleCells();
    void updatePrefetching();
    void endDisplaying(CollectionCell& cell, const IndexPath& indexPath);
    void finishUpdateAnimation();
    void complete(std::function<void()> completion);
    bool onFrame(double now);
    double updateProgress(double now) const;

    std::unique_ptr<CollectionLayout> layout_;
    CollectionDataSource* dataSource_ = nullptr;
    CollectionViewDelegate* delegate_ = nullptr;
    CollectionPrefetchDataSource* prefetch_ = nullptr;
    std::vector<int> counts_;
    bool layoutPrepared_ = false;
    QHash<QString, CellFactory> factories_;
    std::vector<std::unique_ptr<CollectionCell>> cells_;
    QHash<QString, std::vector<CollectionCell*>> pools_;
    std::map<IndexPath, CollectionCell*> visible_;
    // Items announced and neither cancelled nor shown since; and every item within the window.
    std::set<IndexPath> prefetched_;
    std::set<IndexPath> nearby_;
    std::optional<UpdateAnimation> animation_;
    ScheduledWork animationEnd_;
    std::vector<ScheduledWork> completions_;
    animation::FrameClock::Subscription updateFrames_;
};

} // namespace tavrin::ui::collection
