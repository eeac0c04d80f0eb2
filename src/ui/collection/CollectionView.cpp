/*
 * Keeps reusable cells in step with cached item counts and with the frames a layout object
 * supplies. Each layout pass prepares the layout if it is stale, matches the displayed cells to
 * the frames that meet the bounds, and then works out prefetching, which must come last because it
 * skips the items just shown. Cells are owned by cells_ and move as raw pointers between visible_
 * and pools_. A batch update re-keys this state to the new index paths, runs a pass at once, and
 * then animates from the old frames to the new.
 */
#include "CollectionView.h"

#include "platform/animation/TimingCurve.h"

#include <QtGlobal>
#include <algorithm>

namespace tavrin::ui::collection {

bool CollectionLayout::shouldInvalidateLayout(const QRectF& newBounds) const {
    // A change of origin alone, such as a scroll, keeps the prepared layout; only a new size makes
    // it stale. With no view there is nothing to compare, so the answer is yes.
    return !view_ || newBounds.size() != view_->bounds().size();
}

void CollectionLayout::invalidateLayout() {
    if (view_) {
        view_->invalidateLayout();
    }
}

CollectionView::CollectionView(Scheduler& scheduler, animation::FrameClock& frames,
                               std::unique_ptr<CollectionLayout> layout, QObject* parent)
    : ScrollView(scheduler, frames, parent), layout_(std::move(layout)) {
    // The layout must not be null, since it is dereferenced here. This back pointer is how its
    // invalidateLayout reaches the view.
    layout_->view_ = this;
    updateFrames_ = frames.subscribe(0, [this](double now) { return onFrame(now); });
}

CollectionView::~CollectionView() {
    // layout_ is destroyed after this body runs; with the pointer cleared, its invalidateLayout
    // does nothing from here on.
    layout_->view_ = nullptr;
}

void CollectionView::setDataSource(CollectionDataSource* dataSource) {
    // The pointer is borrowed. Null is allowed: readCounts then returns no sections and the view
    // becomes empty.
    dataSource_ = dataSource;
    reloadData();
}

void CollectionView::setDelegate(CollectionViewDelegate* delegate) {
    delegate_ = delegate;
    setScrollDelegate(delegate);
}

void CollectionView::setPrefetchDataSource(CollectionPrefetchDataSource* prefetch) {
    prefetch_ = prefetch;
    // With both sets empty, the next pass announces every item of the window that is not visible
    // to the new object. The previous one gets no cancellations.
    prefetched_.clear();
    nearby_.clear();
    setNeedsLayout();
}

void CollectionView::registerCell(const QString& reuseIdentifier, CellFactory factory) {
    factories_.insert(reuseIdentifier, std::move(factory));
}

CollectionCell& CollectionView::dequeueReusableCell(const QString& reuseIdentifier, const IndexPath& indexPath) {
    // The cell returned last is taken first. Its new index path is set before prepareForReuse, so
    // an override of that method sees the new item, not the old one.
    auto& pool = pools_[reuseIdentifier];
    if (!pool.empty()) {
        CollectionCell* cell = pool.back();
        pool.pop_back();
        cell->indexPath_ = indexPath;
        cell->prepareForReuse();
        return *cell;
    }
    const auto factory = factories_.constFind(reuseIdentifier);
    if (factory == factories_.constEnd()) {
        // qFatal ends the process, so the factory below is dereferenced only when it was found.
        qFatal("No cell is registered for the reuse identifier \"%s\"", qPrintable(reuseIdentifier));
    }
    std::unique_ptr<CollectionCell> made = (*factory)();
    made->reuseIdentifier_ = reuseIdentifier;
    made->view_ = this;
    made->indexPath_ = indexPath;
    // The vector may reallocate as it grows, but the cells live behind unique_ptr, so references
    // and the pointers in visible_ and pools_ stay valid.
    cells_.push_back(std::move(made));
    return *cells_.back();
}

std::vector<CollectionCell*> CollectionView::allCells() const {
    std::vector<CollectionCell*> cells;
    cells.reserve(cells_.size());
    for (const auto& cell : cells_) {
        cells.push_back(cell.get());
    }
    return cells;
}

int CollectionView::numberOfItems(int section) const {
    // A section out of range counts as empty, which lets isValid reject a bad section without a
    // check of its own.
    return section >= 0 && section < numberOfSections() ? counts_[section] : 0;
}

std::vector<CollectionCell*> CollectionView::visibleCells() const {
    std::vector<CollectionCell*> cells;
    cells.reserve(visible_.size());
    for (const auto& [indexPath, cell] : visible_) {
        cells.push_back(cell);
    }
    return cells;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() const {
    std::vector<IndexPath> indexPaths;
    indexPaths.reserve(visible_.size());
    for (const auto& [indexPath, cell] : visible_) {
        indexPaths.push_back(indexPath);
    }
    return indexPaths;
}

CollectionCell* CollectionView::cellForItem(const IndexPath& indexPath) const {
    const auto found = visible_.find(indexPath);
    return found == visible_.end() ? nullptr : found->second;
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionCell& cell) const {
    // A pooled cell keeps the index path of the item it last showed, so the displayed_ test is
    // needed to avoid returning a stale one.
    if (cell.view_ != this || !cell.displayed_) {
        return std::nullopt;
    }
    return cell.indexPath_;
}

std::optional<IndexPath> CollectionView::indexPathForItem(QPointF contentPoint) const {
    // The layout is asked about a 1 by 1 rectangle, which may also touch a neighbour. For a point
    // at y 99.5 the query spans 99.5 to 100.5 and can return rows 0-100 and 100-200; the contains
    // test picks the first.
    for (const auto& attributes : layout_->layoutAttributesForElements(QRectF(contentPoint, QSizeF(1, 1)))) {
        if (isValid(attributes.indexPath) && attributes.frame.contains(contentPoint)) {
            return attributes.indexPath;
        }
    }
    return std::nullopt;
}

std::optional<LayoutAttributes> CollectionView::layoutAttributesForItem(const IndexPath& indexPath) const {
    return isValid(indexPath) ? layout_->layoutAttributesForItem(indexPath) : std::nullopt;
}

std::optional<QRectF> CollectionView::windowFrame(const CollectionCell& cell) const {
    if (cell.view_ != this || !cell.displayed_) {
        return std::nullopt;
    }
    return convertToWindow(cell.frame_);
}

double CollectionView::updateProgress(double now) const {
    // Needs a running animation; both callers check for one. With a duration of 0.3 s, 0.075 s
    // after the start gives a fraction of 0.25, which is then eased. The clamp holds late frames
    // at the final position.
    const double fraction = std::clamp((now - animation_->startedAt) / kUpdateAnimationDuration, 0.0, 1.0);
    return animation::TimingCurve::easeInOut().progress(fraction);
}

QRectF CollectionView::presentationFrame(const CollectionCell& cell, double now) const {
    if (!animation_) {
        return cell.frame_;
    }
    const auto from = animation_->from.find(&cell);
    // Cells whose frame did not change, and inserted ones, have no entry and are drawn at their
    // final frame.
    if (from == animation_->from.end()) {
        return cell.frame_;
    }
    // Position and size are interpolated alike: a y going from 100 to 200 is 125 when the eased
    // progress is 0.25.
    const double p = updateProgress(now);
    const QRectF& a = from->second;
    const QRectF& b = cell.frame_;
    return {a.x() + (b.x() - a.x()) * p, a.y() + (b.y() - a.y()) * p, a.width() + (b.width() - a.width()) * p,
            a.height() + (b.height() - a.height()) * p};
}

double CollectionView::presentationOpacity(const CollectionCell& cell, double now) const {
    return animation_ && animation_->inserted.contains(&cell) ? updateProgress(now) : 1.0;
}

std::vector<int> CollectionView::readCounts() const {
    std::vector<int> counts;
    if (!dataSource_) {
        return counts;
    }
    // Negative answers from the data source are read as zero, so counts_ never holds a negative
    // count.
    const int sections = std::max(dataSource_->numberOfSections(*this), 0);
    for (int section = 0; section < sections; ++section) {
        counts.push_back(std::max(dataSource_->numberOfItems(*this, section), 0));
    }
    return counts;
}

bool CollectionView::isValid(const IndexPath& indexPath) const {
    return indexPath.item >= 0 && indexPath.item < numberOfItems(indexPath.section);
}

void CollectionView::reloadData() {
    // Comes first so that a running update still gets its completion scheduled before its cells
    // are pooled.
    finishUpdateAnimation();
    // visible_ is emptied before the callbacks, so a delegate that queries the view finds no
    // displayed cells and the loop walks a map nobody else can change.
    const auto shown = std::exchange(visible_, {});
    for (const auto& [indexPath, cell] : shown) {
        endDisplaying(*cell, indexPath);
    }
    prefetched_.clear();
    nearby_.clear();
    counts_ = readCounts();
    invalidateLayout();
}

void CollectionView::performUpdates(std::vector<int> counts, const ItemMap& moved, bool animated,
                                    std::function<void()> completion) {
    finishUpdateAnimation();
    // Progress counts from this moment, before the layout pass below.
    const double now = scheduler().clock().mediaTime();
    std::map<IndexPath, CollectionCell*> kept;
    std::map<const CollectionCell*, QRectF> from;
    std::vector<std::pair<IndexPath, CollectionCell*>> gone;
    // Cells follow their items to the new paths. If item 1 of three is deleted, item 2 maps to 1:
    // its cell is re-keyed to 1 and its old frame saved, while the cell of item 1 goes to gone.
    // The targets of moved must be distinct, because emplace keeps only the first cell for a path.
    for (const auto& [indexPath, cell] : visible_) {
        if (const auto to = moved(indexPath)) {
            kept.emplace(*to, cell);
            cell->indexPath_ = *to;
            from.emplace(cell, cell->frame_);
        } else {
            gone.emplace_back(indexPath, cell);
        }
    }
    visible_ = std::move(kept);
    // Re-keying both prefetch sets keeps surviving items from being announced a second time.
    // Deleted items simply drop out, without a cancel call.
    std::set<IndexPath> prefetched;
    for (const auto& indexPath : prefetched_) {
        if (const auto to = moved(indexPath)) {
            prefetched.insert(*to);
        }
    }
    prefetched_ = std::move(prefetched);
    std::set<IndexPath> nearby;
    for (const auto& indexPath : nearby_) {
        if (const auto to = moved(indexPath)) {
            nearby.insert(*to);
        }
    }
    nearby_ = std::move(nearby);
    counts_ = std::move(counts);
    // Runs only after the maps and counts are replaced, so delegate callbacks see the new state.
    for (const auto& [indexPath, cell] : gone) {
        endDisplaying(*cell, indexPath);
    }

    layoutPrepared_ = false;
    // The layout is prepared ahead of the pass because the target offset has to be computed from
    // the new arrangement and content size.
    prepareLayoutIfNeeded();
    moveContentOffset(layout_->targetContentOffset(contentOffset()));
    setNeedsLayout();
    // The pass must run now: the comparison below needs the new frames in the cells.
    layoutIfNeeded();

    if (!animated) {
        complete(std::move(completion));
        return;
    }
    UpdateAnimation animation{now, {}, {}, std::move(completion)};
    // A displayed cell with no saved frame fades in, one whose frame changed moves, and one whose
    // frame is the same is left out of both sets.
    for (const auto& [indexPath, cell] : visible_) {
        const auto before = from.find(cell);
        if (before == from.end()) {
            animation.inserted.insert(cell);
        } else if (before->second != cell->frame_) {
            animation.from.emplace(cell, before->second);
        }
    }
    animation_ = std::move(animation);
    animationEnd_ = scheduler().after(kUpdateAnimationDuration, [this] { finishUpdateAnimation(); });
    updateFrames_.wake();
}

void CollectionView::invalidateLayout() {
    // Clearing the flag is what makes the next pass call prepare again; setNeedsLayout alone would
    // reuse the prepared layout.
    layoutPrepared_ = false;
    setNeedsLayout();
}

void CollectionView::boundsWillChange(const QRectF& newBounds) {
    if (layout_->shouldInvalidateLayout(newBounds)) {
        invalidateLayout();
    }
}

void CollectionView::prepareLayoutIfNeeded() {
    if (layoutPrepared_) {
        return;
    }
    // Set before prepare, so that an invalidation raised while preparing or setting the content
    // size clears it again and is not lost.
    layoutPrepared_ = true;
    layout_->prepare();
    setContentSize(layout_->contentSize());
}

void CollectionView::layoutSubviews() {
    prepareLayoutIfNeeded();
    updateVisibleCells();
    updatePrefetching();
    if (delegate_) {
        delegate_->didLayout(*this);
    }
}

std::map<IndexPath, QRectF> CollectionView::itemsIn(const QRectF& rect) const {
    std::map<IndexPath, QRectF> items;
    if (rect.isEmpty()) {
        return items;
    }
    for (const auto& attributes : layout_->layoutAttributesForElements(rect)) {
        // The layout may return more than was asked for, or paths beyond the current counts.
        // Frames that merely touch the edge are left out: one from y 100 to 200 does not meet
        // bounds from 0 to 100.
        if (isValid(attributes.indexPath) && attributes.frame.intersects(rect)) {
            items.emplace(attributes.indexPath, attributes.frame);
        }
    }
    return items;
}

void CollectionView::updateVisibleCells() {
    const auto wanted = itemsIn(bounds());
    std::vector<std::pair<IndexPath, CollectionCell*>> gone;
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (wanted.contains(it->first)) {
            ++it;
        } else {
            gone.emplace_back(*it);
            it = visible_.erase(it);
        }
    }
    // Leaving cells are pooled before new ones are requested, so a row that scrolls out can serve
    // a row that scrolls in during the same pass.
    for (const auto& [indexPath, cell] : gone) {
        endDisplaying(*cell, indexPath);
    }
    for (const auto& [indexPath, frame] : wanted) {
        if (const auto shown = visible_.find(indexPath); shown != visible_.end()) {
            shown->second->frame_ = frame;
            continue;
        }
        if (!dataSource_) {
            break;
        }
        CollectionCell& cell = dataSource_->cellForItem(*this, indexPath);
        Q_ASSERT_X(cell.view_ == this && !cell.displayed_, "CollectionView",
                   "a data source must answer with a cell it dequeued from this view");
        // Set again here because the path given to dequeueReusableCell is the data source's
        // choice; the view's own path is the one that counts.
        cell.indexPath_ = indexPath;
        cell.frame_ = frame;
        cell.displayed_ = true;
        visible_.emplace(indexPath, &cell);
        // Once shown, the item no longer counts as prefetched, so leaving the window later brings
        // no cancellation.
        prefetched_.erase(indexPath);
        if (delegate_) {
            delegate_->willDisplay(*this, cell, indexPath);
        }
    }
}

void CollectionView::updatePrefetching() {
    if (!prefetch_) {
        nearby_.clear();
        return;
    }
    const double height = viewportSize().height();
    std::set<IndexPath> near;
    // With a viewport 800 high at offset 1000, the bounds span 1000 to 1800 and the window 200 to
    // 2600.
    for (const auto& [indexPath, frame] : itemsIn(bounds().adjusted(0, -height, 0, height))) {
        near.insert(indexPath);
    }
    std::vector<IndexPath> cancelled;
    for (auto it = prefetched_.begin(); it != prefetched_.end();) {
        if (near.contains(*it)) {
            ++it;
        } else {
            cancelled.push_back(*it);
            it = prefetched_.erase(it);
        }
    }
    std::vector<IndexPath> fresh;
    // nearby_ still holds the window of the previous pass here, which is how newly entered items
    // are recognised; it must not be replaced before this loop.
    for (const auto& indexPath : near) {
        if (!nearby_.contains(indexPath) && !visible_.contains(indexPath)) {
            prefetched_.insert(indexPath);
            fresh.push_back(indexPath);
        }
    }
    // Both sets are final before the calls below, so a callback that reads prefetchedItems gets
    // the new state.
    nearby_ = std::move(near);
    if (!cancelled.empty()) {
        prefetch_->cancelPrefetching(*this, cancelled);
    }
    if (!fresh.empty()) {
        prefetch_->prefetchItems(*this, fresh);
    }
}

void CollectionView::endDisplaying(CollectionCell& cell, const IndexPath& indexPath) {
    // The cell is pooled but not yet prepared for reuse, so the delegate can still read its
    // content. Its animation entries are removed so that its next item does not inherit the motion
    // or the fade.
    cell.displayed_ = false;
    pools_[cell.reuseIdentifier_].push_back(&cell);
    if (animation_) {
        animation_->from.erase(&cell);
        animation_->inserted.erase(&cell);
    }
    if (delegate_) {
        delegate_->didEndDisplaying(*this, cell, indexPath);
    }
}

void CollectionView::finishUpdateAnimation() {
    if (!animation_) {
        return;
    }
    // Moved out first, since the reset destroys the animation along with its completion.
    auto completion = std::move(animation_->completion);
    animation_.reset();
    // Matters when a reload or another update ends the animation early; the timer must not then
    // end a later one.
    animationEnd_.cancel();
    if (host()) {
        host()->setNeedsDisplay();
    }
    complete(std::move(completion));
}

void CollectionView::complete(std::function<void()> completion) {
    if (!completion) {
        return;
    }
    // Handles of work that has run are swept here, so the list does not grow with every update.
    std::erase_if(completions_, [](const ScheduledWork& work) { return !work.isScheduled(); });
    completions_.push_back(scheduler().after(0, std::move(completion)));
}

// Requests a redraw and returns true while an update animates, and returns false once there is
// none.
bool CollectionView::onFrame(double /*now*/) {
    if (!animation_) {
        return false;
    }
    if (host()) {
        host()->setNeedsDisplay();
    }
    return true;
}

} // namespace tavrin::ui::collection
