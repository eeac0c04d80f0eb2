#pragma once

#include "ui/collection/CollectionView.h"
#include "ui/collection/DiffableDataSource.h"
#include "ui/collection/HeadlessCollectionHost.h"

#include <QString>
#include <string>
#include <vector>

namespace tavrin::ui::collection::testing {

// One column of rows 100 points high, 2 points apart, the width of the view: item i of section 0 lies
// at y = 102 i. Counts how often it was prepared.
class RowLayout final : public CollectionLayout {
public:
    static constexpr double kRow = 100;
    static constexpr double kPitch = 102;

    void prepare() override;
    QSizeF contentSize() const override;
    std::vector<LayoutAttributes> layoutAttributesForElements(const QRectF& rect) const override;
    std::optional<LayoutAttributes> layoutAttributesForItem(const IndexPath& indexPath) const override;
    QPointF targetContentOffset(QPointF proposed) const override { return pinned ? *pinned : proposed; }

    int prepared = 0;
    int items = 0;
    double width = 0;
    std::optional<QPointF> pinned;
};

// A cell that remembers its item and how often it was reused.
class TextCell final : public CollectionCell {
public:
    std::string item;
    int reuses = 0;

protected:
    void prepareForReuse() override {
        ++reuses;
        item.clear();
    }
};

// Writes every callback of the view into one log.
class Recorder final : public CollectionViewDelegate, public CollectionPrefetchDataSource {
public:
    std::vector<std::string> log;
    int scrolls = 0;
    // Keep "didScroll" out of the log; count them instead.
    bool logScrolls = false;
    // Scrolling tests keep willDisplay and didEndDisplaying out.
    bool logDisplay = true;

    void scrollViewDidScroll(ScrollView&) override;
    void scrollViewWillBeginDragging(ScrollView&) override { log.push_back("willBeginDragging"); }
    void scrollViewWillEndDragging(ScrollView&, QPointF velocity, QPointF& target) override;
    void scrollViewDidEndDragging(ScrollView&, bool decelerate) override;
    void scrollViewWillBeginDecelerating(ScrollView&) override { log.push_back("willBeginDecelerating"); }
    void scrollViewDidEndDecelerating(ScrollView&) override { log.push_back("didEndDecelerating"); }
    void scrollViewDidEndScrollingAnimation(ScrollView&) override { log.push_back("didEndScrollingAnimation"); }
    bool scrollViewShouldScrollToTop(ScrollView&) override { return allowsScrollToTop; }
    void scrollViewDidScrollToTop(ScrollView&) override { log.push_back("didScrollToTop"); }
    void willDisplay(CollectionView&, CollectionCell& cell, const IndexPath& indexPath) override;
    void didEndDisplaying(CollectionView&, CollectionCell& cell, const IndexPath& indexPath) override;
    void didLayout(CollectionView&) override { ++layouts; }
    void prefetchItems(CollectionView&, const std::vector<IndexPath>& items) override;
    void cancelPrefetching(CollectionView&, const std::vector<IndexPath>& items) override;

    bool allowsScrollToTop = true;
    std::optional<QPointF> retarget;
    QPointF heardVelocity;
    QPointF heardTarget;
    int layouts = 0;

    std::vector<std::string> take() { return std::exchange(log, {}); }
};

using Log = std::vector<std::string>;
using Source = DiffableDataSource<int, std::string>;
using Items = Snapshot<int, std::string>;

// A view 390 x 500 at window position (10, 40), over a RowLayout, with a diffable data source whose
// cells are TextCells, and a Recorder as delegate and prefetcher. Nothing runs until time moves.
struct Stage {
    explicit Stage(int count = 0, QSizeF viewport = {390, 500});

    // Shows items "0", "1", ... "count − 1" in one section.
    static Items numbered(int count, int first = 0);
    // Lays out now and returns the items of the visible cells, in their order.
    std::vector<std::string> visibleItems();
    // A finger (or the mouse) at window position (x, y) at the current time.
    void press(double x, double y, int id = 0);
    void move(double x, double y, int id = 0);
    void release(double x, double y, int id = 0);
    // Advances virtual time by `seconds`.
    void run(double seconds);
    // A vertical fling from window height `from` to `to` in 10-point steps 5 ms apart, released at once.
    void fling(double from, double to);
    RowLayout& layout() { return static_cast<RowLayout&>(view.layout()); }

    ManualScheduler scheduler;
    animation::FrameClock frames{scheduler};
    CollectionView view;
    HeadlessCollectionHost host;
    Recorder recorder;
    Source source;
};

} // namespace tavrin::ui::collection::testing
