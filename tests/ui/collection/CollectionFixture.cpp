/*
 * Puts a collection view on virtual time, so that tests can feed it data and pointer events and
 * read back what it did. Stage registers the cell type and delegate, then applies a numbered
 * snapshot; the view asks RowLayout where the rows lie and reports to Recorder, whose log lines
 * the tests compare word for word. RowLayout answers from the count and width stored by its last
 * prepare(), so that call must come first. Pointer events carry the scheduler's current time, so
 * the run() calls between them set the speed of a gesture.
 */
#include "CollectionFixture.h"

#include <cmath>

namespace tavrin::ui::collection {
// The grids key their items by QString.
template class Snapshot<int, QString>;
// An explicit instantiation compiles the members for QString too, so one that builds only with the
// std::string of these tests fails here.
template class DiffableDataSource<int, QString>;
} // namespace tavrin::ui::collection

namespace tavrin::ui::collection::testing {

void RowLayout::prepare() {
    ++prepared;
    const CollectionView* view = collectionView();
    // Without a view or a section the layout is empty, and section 0 is not asked for when it does
    // not exist.
    items = view && view->numberOfSections() > 0 ? view->numberOfItems(0) : 0;
    width = view ? view->bounds().width() : 0;
}

QSizeF RowLayout::contentSize() const {
    // The last row has no gap after it: 10 rows give 10 * 102 - 2 = 1018. Zero rows must give 0,
    // not -2.
    return {width, items > 0 ? items * kPitch - 2 : 0};
}

std::vector<LayoutAttributes> RowLayout::layoutAttributesForElements(const QRectF& rect) const {
    std::vector<LayoutAttributes> found;
    // Starts at the row whose pitch holds the top edge: top 450 gives 4, as row 4 starts at 408. A
    // rect above the content gives a negative index, which is raised to 0.
    const int first = std::max(static_cast<int>(std::floor(rect.top() / kPitch)), 0);
    // The bottom edge is exclusive: a rect from 0 to 500 takes rows 0 to 4, since row 5 starts at
    // 510.
    for (int item = first; item < items && item * kPitch < rect.bottom(); ++item) {
        found.push_back({{0, item}, QRectF(0, item * kPitch, width, kRow)});
    }
    return found;
}

std::optional<LayoutAttributes> RowLayout::layoutAttributesForItem(const IndexPath& indexPath) const {
    if (indexPath.section != 0 || indexPath.item < 0 || indexPath.item >= items) {
        return std::nullopt;
    }
    return LayoutAttributes{indexPath, QRectF(0, indexPath.item * kPitch, width, kRow)};
}

namespace {
std::string describe(const char* what, const CollectionCell& cell, const IndexPath& indexPath) {
    // The cast relies on Stage and the item tests registering TextCell alone. A line reads
    // "willDisplay 5 5": the index, then the cell's text.
    return std::string(what) + " " + std::to_string(indexPath.item) + " " +
           static_cast<const TextCell&>(cell).item;
}

std::string items(const char* what, const std::vector<IndexPath>& indexPaths) {
    std::string text = what;
    for (const auto& indexPath : indexPaths) {
        text += " " + std::to_string(indexPath.item);
    }
    return text;
}
} // namespace

void Recorder::scrollViewDidScroll(ScrollView& view) {
    ++scrolls;
    if (logScrolls) {
        log.push_back("didScroll " + std::to_string(qRound(view.contentOffset().y())));
    }
}

void Recorder::scrollViewWillEndDragging(ScrollView&, QPointF velocity, QPointF& target) {
    log.push_back("willEndDragging");
    heardVelocity = velocity;
    // Kept before the override below, so heardTarget is the target the view proposed even when
    // retarget replaces it.
    heardTarget = target;
    if (retarget) {
        target = *retarget;
    }
}

void Recorder::scrollViewDidEndDragging(ScrollView&, bool decelerate) {
    log.push_back(decelerate ? "didEndDragging decelerate" : "didEndDragging");
}

void Recorder::willDisplay(CollectionView&, CollectionCell& cell, const IndexPath& indexPath) {
    if (logDisplay) {
        log.push_back(describe("willDisplay", cell, indexPath));
    }
}

void Recorder::didEndDisplaying(CollectionView&, CollectionCell& cell, const IndexPath& indexPath) {
    if (logDisplay) {
        log.push_back(describe("didEndDisplaying", cell, indexPath));
    }
}

void Recorder::prefetchItems(CollectionView&, const std::vector<IndexPath>& indexPaths) {
    log.push_back(items("prefetch", indexPaths));
}

void Recorder::cancelPrefetching(CollectionView&, const std::vector<IndexPath>& indexPaths) {
    log.push_back(items("cancelPrefetch", indexPaths));
}

Stage::Stage(int count, QSizeF viewport)
    : view(scheduler, frames, std::make_unique<RowLayout>()), host(view, viewport, QPointF(10, 40)),
      source(view, [](CollectionView& shown, const IndexPath& indexPath, const std::string& item) -> CollectionCell& {
          auto& cell = static_cast<TextCell&>(shown.dequeueReusableCell(QStringLiteral("Text"), indexPath));
          cell.item = item;
          return cell;
      }) {
    // The cell type and the delegate are in place before the first apply, which dequeues cells and
    // displays them at once. The recorder is connected as delegate only; a test of prefetching
    // sets it as the prefetch source itself.
    view.registerCell(QStringLiteral("Text"), [] { return std::make_unique<TextCell>(); });
    view.setDelegate(&recorder);
    if (count > 0) {
        source.apply(numbered(count), false);
        scheduler.runDue();
    }
}

Items Stage::numbered(int count, int first) {
    Items items;
    // The section comes first, because a snapshot without one refuses items. numbered(3, 5) then
    // holds "5", "6" and "7".
    items.appendSections({0});
    std::vector<std::string> ids;
    for (int i = first; i < first + count; ++i) {
        ids.push_back(std::to_string(i));
    }
    items.appendItems(ids);
    return items;
}

std::vector<std::string> Stage::visibleItems() {
    view.layoutIfNeeded();
    std::vector<std::string> shown;
    for (auto* cell : view.visibleCells()) {
        shown.push_back(static_cast<TextCell*>(cell)->item);
    }
    return shown;
}

void Stage::press(double x, double y, int id) {
    view.handlePointer({gestures::PointerPhase::Pressed, id, QPointF(x, y), scheduler.now()});
}

void Stage::move(double x, double y, int id) {
    view.handlePointer({gestures::PointerPhase::Moved, id, QPointF(x, y), scheduler.now()});
}

void Stage::release(double x, double y, int id) {
    view.handlePointer({gestures::PointerPhase::Released, id, QPointF(x, y), scheduler.now()});
}

void Stage::fling(double from, double to) {
    // From 400 to 200 this makes 20 moves in 0.1 s, so 2000 points a second. With equal ends the
    // loop body does not run, which leaves a press and a release.
    const double step = to < from ? -10 : 10;
    press(100, from);
    for (double y = from + step; step < 0 ? y >= to : y <= to; y += step) {
        run(0.005);
        move(100, y);
    }
    // Comes with no time after the last move, so the finger does not rest before it lifts.
    release(100, to);
}

void Stage::run(double seconds) {
    scheduler.advance(seconds);
}

} // namespace tavrin::ui::collection::testing
