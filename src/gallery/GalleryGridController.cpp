/*
 * Drives a scrolling photo grid: inputs arrive through update(), are turned into an item list,
 * applied to the collection view as a snapshot and drawn by refresh() on each tile. Only one
 * snapshot is applied at a time; finishApply() looks again for changes that came meanwhile. The
 * grid starts at its newest end and reports its first frame once the visible thumbnails are ready
 * or a timeout passes. Taps, holds, picks and scrubbing share the state in activeDrag_, scrub_ and
 * picks_, which also decides whether the grid may follow new photos. TileLocations gives outside
 * callers access to the tiles while a controller is registered.
 */
#include "GalleryGridController.h"

#include "GridCollectionLayout.h"
#include "GridGeometry.h"
#include "ui/touches/GridTaps.h"

#include <QLocale>
#include <QLoggingCategory>
#include <cmath>

namespace tavrin::gallery {

using gestures::GestureState;
using ui::collection::CollectionCell;
using ui::collection::CollectionView;
using ui::collection::IndexPath;

namespace {

bool sameDate(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b) {
    return a == b;
}

// Equal versions let refresh() keep the picture a tile already shows; an edited photo has the same
// identifier but another modification date, so it counts as different.
bool sameVersion(const photostore::Asset& a, const photostore::Asset& b) {
    return a.localIdentifier == b.localIdentifier && sameDate(a.modificationDate, b.modificationDate) &&
           sameDate(a.creationDate, b.creationDate);
}

bool isEnd(GestureState state) {
    return state == GestureState::Ended || state == GestureState::Cancelled || state == GestureState::Failed;
}

} // namespace

GalleryGridController::GalleryGridController(Scheduler& scheduler, animation::FrameClock& frames,
                                             GridThumbnailLoader& thumbnails, RecentThumbnails recent,
                                             TileLocations& tiles, GalleryGridInputs inputs)
    : scheduler_(scheduler), thumbnails_(thumbnails), recent_(std::move(recent)), tiles_(tiles),
      source_(std::move(inputs)) {
    auto layout = std::make_unique<GridCollectionLayout>();
    // The pointer is taken before the layout moves into the view, which owns it from then on.
    // layout_ is therefore valid only as long as view_ is.
    layout_ = &layout->grid();
    view_ = std::make_unique<CollectionView>(scheduler, frames, std::move(layout));
    view_->setDelegate(this);
    view_->setPrefetchDataSource(this);
    view_->registerCell(GalleryCell::reuseID, [] { return std::make_unique<GalleryCell>(); });
    view_->setAlwaysBounceVertical(true);
    view_->setShowsVerticalScrollIndicator(true);
    view_->setPanEnabled(source_.canScroll);
    view_->setScrollsToTop(source_.canScroll);
    dataSource_ = std::make_unique<ui::collection::DiffableDataSource<int, QString>>(
        *view_,
        [this](CollectionView& view, const IndexPath& indexPath, const QString& item) -> CollectionCell& {
            return makeCell(view, indexPath, item);
        });

    // The last callback tells the loader whether an asset is on a visible tile. During a scrub it
    // answers false for all of them, because tiles pass too fast to count as shown; scrub()
    // requests the visible ones when it ends.
    thumbnails_.setCallbacks({
        [this](const photostore::AssetRef& asset, const QImage& image) { delivered(asset, image); },
        [this] { checkInitialFrame(); },
        [this](const photostore::Asset& asset) {
            if (scrub_.active()) {
                return false;
            }
            for (GalleryCell* cell : visibleTiles()) {
                if (cell->asset && *cell->asset == asset) {
                    return true;
                }
            }
            return false;
        },
    });
    installGestures();
    tiles_.controller_ = this;
    updateInsets();
    // This comes last because applying a snapshot needs the data source, the insets and the loader
    // callbacks set up above.
    applySnapshotIfNeeded();
}

GalleryGridController::~GalleryGridController() {
    // The callbacks capture this controller, so they are cleared before anything else is taken
    // down.
    thumbnails_.setCallbacks({});
    thumbnails_.resetRequests();
    // Another controller may have registered itself with the same TileLocations since; its
    // registration must survive this destructor.
    if (tiles_.controller_ == this) {
        tiles_.controller_ = nullptr;
    }
    // The data source was built on a reference to the view, so it goes first, while the view still
    // exists.
    dataSource_.reset();
}

// Runs work on a later turn of the scheduler, for callbacks that must not run in the middle of
// update() or a layout pass. Handles whose work is no longer scheduled are dropped first, so the
// list stays short.
void GalleryGridController::defer(std::function<void()> work) {
    std::erase_if(deferred_, [](const ScheduledWork& w) { return !w.isScheduled(); });
    deferred_.push_back(scheduler_.after(0, std::move(work)));
}

// The grid's own touches beside the view's pan: the hold of a tile, taps (after the hold failed, or
// with another finger while photos are added to a drag), the picking click, the one-finger scroll while
// adding to a drag and the press at the right edge that scrubs.
void GalleryGridController::installGestures() {
    using gestures::GestureRecognizer;
    gestures::GestureSet& set = view_->gestureSet();
    const auto contentPoint = [this](QPointF window) { return view_->convertFromWindow(window); };

    primaryHold_ = std::make_unique<touches::PhotoTouches::Coordinator>(
        touches::PhotoTouches{{},
                              {},
                              [] { return true; },
                              [this](QPointF point) { return canHold(point); },
                              [this](const HoldSample& sample) { handleHold(sample); }});
    // A window point that has no place in the content becomes (-1, -1), since the hold expects a
    // plain point.
    gestures::LongPressRecognizer& hold = primaryHold_->install(
        set, [contentPoint](QPointF window) { return contentPoint(window).value_or(QPointF(-1, -1)); });

    const touches::GridTaps taps = touches::GridTaps::install(
        set, hold,
        {[this] { return source_.canAddToDrag; }, [this] { return view_->isTouchCatchingMotion(); },
         [this](QPointF window) {
             if (GalleryCell* cell = cellAt(window)) {
                 tap(*cell);
             }
         },
         [this](QPointF window) {
             if (GalleryCell* cell = cellAt(window)) {
                 pick(*cell);
             }
         }});

    stackScroll_ = &set.add<gestures::PanRecognizer>(ui::collection::ScrollView::kPanHysteresis);
    stackScroll_->shouldReceive = [this](QPointF) { return source_.canAddToDrag; };
    stackScroll_->onAction = [this](const GestureRecognizer& pan) {
        scrollWhileDragging(pan.state(), pan.location().y() - pan.startLocation().y());
    };
    // The scrolling finger comes down while another one still holds the lifted photo, so this pan
    // has to run beside the hold, the taps made during it, the view's own pan and the scrub press.
    set.allowSimultaneous(*stackScroll_, hold);
    set.allowSimultaneous(*stackScroll_, taps.whileHeld);
    set.allowSimultaneous(*stackScroll_, view_->panGesture());

    scrubPress_ = &set.add<gestures::LongPressRecognizer>(scrubPressDuration,
                                                          ui::collection::ScrollView::kPanHysteresis);
    scrubPress_->shouldReceive = [this, contentPoint](QPointF window) {
        const auto point = contentPoint(window);
        return point && scrubMayStart(*point);
    };
    scrubPress_->onAction = [this, contentPoint](const GestureRecognizer& press) {
        // The content point less the top of the bounds is a position in the viewport: with the
        // bounds at 1200, a touch at content y 1500 gives 300. The 0 used when there is no point
        // does no harm at the end of a press, where scrub() ignores the position.
        const auto point = contentPoint(press.location());
        scrub(press.state(), point ? point->y() - view_->bounds().top() : 0);
    };
    set.allowSimultaneous(*stackScroll_, *scrubPress_);
}

// Null when the point is outside the content, between items or on an item without a live cell;
// callers check for it.
GalleryCell* GalleryGridController::cellAt(QPointF windowPoint) const {
    const auto point = view_->convertFromWindow(windowPoint);
    const auto indexPath = point ? view_->indexPathForItem(*point) : std::nullopt;
    return indexPath ? qobject_cast<GalleryCell*>(view_->cellForItem(*indexPath)) : nullptr;
}

// Inputs.

void GalleryGridController::update(GalleryGridInputs inputs, bool animating) {
    // The differences are worked out now because source_ is replaced further down and the old
    // values are gone after that.
    const bool presentationChanged =
        inputs.hiddenAssets != source_.hiddenAssets || inputs.dimmedAssets != source_.dimmedAssets ||
        inputs.deletingAssets != source_.deletingAssets || !(inputs.ripple == source_.ripple);
    const bool insetsChanged =
        inputs.topInset != source_.topInset || inputs.bottomInset != source_.bottomInset;
    const bool showsCellsChanged = inputs.showsCells != source_.showsCells;
    const bool capacityChanged = inputs.recentCapacity != source_.recentCapacity;
    if (!inputs.assets.result() && source_.assets.result()) {
        // The list was reset: anchor and reveal the next one anew.
        didPrepareInitialFrame_ = false;
        initialFrameTimeout_.cancel();
        needsBottom_ = true;
        followsNewest_ = true;
    }
    // The old list is kept alive until the end of this method, where release() hands it on after
    // the grid has moved to the new one.
    photos::PhotoAssets previous = std::exchange(source_, std::move(inputs)).assets;
    if (!source_.canAddToDrag) {
        stackScrollOffset_.reset();
    }
    view_->setWheelWhilePanOff(source_.canAddToDrag);
    // A pick lasts only while its photo is in the list and not being deleted. The refresh that
    // follows takes the mark off tiles that lost theirs.
    const bool unpicked = picks_.keepOnly([this](const QString& id) {
        return source_.assets.indexOf(id).has_value() && !source_.deletingAssets.contains(id);
    });
    if (showsCellsChanged || unpicked) {
        refreshVisible();
    }
    if (view_->isPanEnabled() != source_.canScroll) {
        view_->setPanEnabled(source_.canScroll);
    }
    view_->setScrollsToTop(source_.canScroll);
    if (insetsChanged) {
        // Asked before the insets change, because they move the bottom offset: a grid resting at
        // its end would no longer seem to be there afterwards.
        const bool following = isFollowingBottom();
        updateInsets();
        if (following) {
            scrollToBottom(false);
        }
    }
    applySnapshotIfNeeded();
    finishDeletedAssets();
    if (capacityChanged) {
        // Without a last row warmNearby() acts as on its first run, which also feeds the
        // recent-photo cache up to the new capacity.
        lastWarmRow_.reset();
        warmNearby();
    }
    if (presentationChanged) {
        for (GalleryCell* cell : visibleTiles()) {
            cell->hiddenAssets = source_.hiddenAssets;
            // Looked up by the item's key rather than by cell->asset, so that a tile without an
            // asset can be marked as deleting too.
            cell->deleting =
                cell->identifier && source_.deletingAssets.contains(items_.assetKey(*cell->identifier));
            const bool dimmed = cell->asset && source_.dimmedAssets.contains(cell->asset->localIdentifier);
            setOpacity(*cell, dimmed ? dimmedOpacity : 1, animating);
            cell->refracted = isRefracted(*cell);
            cell->updatePresentation();
        }
    }
    release(std::move(previous));
}

// Hands a list the grid no longer needs to releaseList_. A list with the revision of the current
// one is still in use and is not handed over.
void GalleryGridController::release(photos::PhotoAssets list) {
    if (releaseList_ && list.revision() != source_.assets.revision()) {
        releaseList_(std::move(list));
    }
}

void GalleryGridController::setRipple(const surface::PhoneTavrinRipple& ripple) {
    if (ripple == source_.ripple) {
        return;
    }
    source_.ripple = ripple;
    for (GalleryCell* cell : visibleTiles()) {
        // Only tiles whose answer flips are redrawn, so a ripple that moves often costs little for
        // the tiles it does not reach or leave.
        const bool refracted = isRefracted(*cell);
        if (refracted != cell->refracted) {
            cell->refracted = refracted;
            cell->updatePresentation();
        }
    }
}

bool GalleryGridController::isRefracted(const GalleryCell& cell) const {
    // A cell out of any window is never reached by the light.
    const std::optional<QRectF> frame = view_->windowFrame(cell);
    return frame && surface::refracts(source_.ripple, *frame);
}

void GalleryGridController::setOpacity(GalleryCell& cell, double opacity, bool animating) {
    // The delegate eases a change it is told to animate; the value here is where it ends.
    if (cell.artworkOpacity() != opacity) {
        cell.setArtworkOpacity(opacity, animating);
    }
}

// The item list.

void GalleryGridController::applySnapshotIfNeeded() {
    // Nothing is lost by returning here: the new inputs stay in source_, and the next update() or
    // finishApply() compares them with the items again.
    if (source_.viewerVisible || applyingSnapshot_) {
        return;
    }
    GridItems::Update update = items_.update({source_.assets, source_.captureSlots, source_.cachedPhotos});
    if (update.replacedList) {
        release(std::move(*update.replacedList));
        update.replacedList.reset();
    }
    if (update.kind == GridItems::Update::Kind::Unchanged) {
        return;
    }
    // Requests picked from the old list are dropped, and the next warm-up starts as a first one.
    if (update.newList) {
        warming_.cancel();
        lastWarmRow_.reset();
    }
    // The same items need no snapshot, but their assets may have changed, so the visible tiles are
    // refreshed and the steps that finishApply() would take are done here.
    if (update.kind == GridItems::Update::Kind::SameItems) {
        anchorInitialSnapshot();
        refreshVisible();
        warmNearby();
        checkInitialFrame();
        return;
    }
    apply(update);
}

// Shows the updated item list in the view, by appending when possible and by a whole new snapshot
// otherwise. Both ways end in finishApply(). While the update runs, applyingSnapshot_ keeps other
// updates, anchoring, warming and the first reveal from starting.
void GalleryGridController::apply(const GridItems::Update& update) {
    // A new capture brings the grid back to its newest end unless a hold or a scrub is in progress.
    const bool follow =
        isFollowingBottom() || update.noSlotAdded ? isFollowingBottom() : !activeDrag_ && !scrub_.active();
    // Changes animate only once the first frame is out and the grid is anchored and on screen. An
    // update that removes a capture slot is applied at once, without animation.
    const bool animate = didPrepareInitialFrame_ && update.noSlotRemoved && !needsBottom_ &&
                         view_->isInWindow() && !source_.reduceMotion;
    const QStringList& list = items_.items();
    applyingSnapshot_ = true;
    // The layout keeps the bottom in place during the update with this flag, and settledFrame()
    // reads it to tell whether an arriving photo has a predictable place.
    layout_->followsBottomDuringUpdate = follow;
    const bool slotAdded = !update.noSlotAdded;
    auto finish = [this, follow, slotAdded] { finishApply(follow, slotAdded); };
    // A photo or a placeholder at the newest end, the common change of a long library, is added to the
    // snapshot shown rather than the whole list built again.
    const auto& shown = dataSource_->snapshot();
    // With 5000 items shown and appendedAfter 5000, a list of 5001 passes on just the last one.
    // The count is compared with the snapshot really shown; if it differs, or the append is
    // refused, the whole list is built below. finish is passed by copy here because that path
    // still needs it.
    if (update.appendedAfter && shown.numberOfSections() == 1 &&
        shown.numberOfItems() == *update.appendedAfter &&
        dataSource_->applyAppending(std::vector<QString>(list.begin() + *update.appendedAfter, list.end()),
                                    animate, finish)) {
        return;
    }
    ui::collection::Snapshot<int, QString> snapshot;
    snapshot.appendSections({0});
    if (!snapshot.appendItems(std::vector<QString>(list.begin(), list.end()))) {
        // GridItems never repeats an item; a list that did would be a programming error.
        Q_ASSERT(false);
        applyingSnapshot_ = false;
        return;
    }
    dataSource_->apply(std::move(snapshot), animate, std::move(finish));
}

void GalleryGridController::finishApply(bool follow, bool slotAdded) {
    // Both flags are cleared first: anchoring, applying the next snapshot and warming all return
    // early while applyingSnapshot_ is set.
    applyingSnapshot_ = false;
    layout_->followsBottomDuringUpdate = false;
    if (needsBottom_) {
        anchorInitialSnapshot();
    } else if (follow && canFollowBottom() && (followsNewest_ || slotAdded)) {
        // Whether the grid may follow was decided when the update began, but the user can have
        // touched it since, so canFollowBottom() is asked again. An added slot brings the grid to
        // the end even if it was scrolled away.
        followsNewest_ = true;
        scrollToBottom(false);
    }
    refreshVisible();
    // May start the next update at once. The calls after it then do nothing, and the finishApply()
    // of that update makes them again.
    applySnapshotIfNeeded();
    finishDeletedAssets();
    warmNearby();
    checkInitialFrame();
}

// Cells.

CollectionCell& GalleryGridController::makeCell(CollectionView& view, const IndexPath& indexPath,
                                                const QString& item) {
    // The cast relies on the constructor registering only GalleryCell under this reuse identifier.
    auto& cell = static_cast<GalleryCell&>(view.dequeueReusableCell(GalleryCell::reuseID, indexPath));
    cell.identifier = item;
    // The identifier has to be set before this, as refresh() leaves a cell without one untouched.
    // The tile is not on screen yet; willDisplay() refreshes it again as visible.
    refresh(cell, false);
    cell.activateHandler = [this, &cell] { return tap(cell); };
    cell.sendHandler = [this, &cell] { return sendAction(cell); };
    return cell;
}

// A tile being deleted and one without an asset, such as a placeholder, take no touches. Callers
// rely on this before they read cell.asset.
bool GalleryGridController::takesTouches(const GalleryCell& cell) const {
    if (cell.identifier && source_.deletingAssets.contains(items_.assetKey(*cell.identifier))) {
        return false;
    }
    return cell.asset != nullptr;
}

// Answers whether the tap was used. While photos are being added to a drag it adds this one;
// otherwise it opens the photo, if selecting is allowed.
bool GalleryGridController::tap(GalleryCell& cell) {
    if (!takesTouches(cell)) {
        return false;
    }
    const auto frame = view_->windowFrame(cell);
    if (!frame || scrub_.active()) {
        return false;
    }
    if (source_.canAddToDrag) {
        if (source_.addToDrag) {
            source_.addToDrag(cell.asset, cell.image(), *frame);
        }
        return true;
    }
    if (!source_.canSelect || !source_.canSelect()) {
        return false;
    }
    // The position is taken from the current inputs, not from the items shown, which can lag
    // behind while a snapshot is pending. A photo that has already left the list is not opened.
    const auto position = source_.assets.indexOf(cell.asset->localIdentifier);
    if (!position) {
        return false;
    }
    if (source_.open) {
        source_.open(*position, cell.asset, cell.image(), *frame);
    }
    return true;
}

// Picking needs permission to lift, since a pick is meant to join the next lifted stack. Clicking
// a picked tile again takes the pick back.
void GalleryGridController::pick(GalleryCell& cell) {
    if (!takesTouches(cell) || scrub_.active() || !source_.canLift || !source_.canLift()) {
        return;
    }
    cell.picked = picks_.toggle(cell.asset->localIdentifier);
    cell.updatePresentation();
}

// The picks join the drag the hold just started, as taps of another finger on their tiles would; one
// whose tile is out of view joins from the held tile.
void GalleryGridController::addPicksToDrag() {
    // The picks are left alone when the drag has ended or takes no photos, so they are still there
    // for the next hold.
    if (!activeDrag_ || !source_.canAddToDrag || !source_.addToDrag) {
        return;
    }
    for (const QString& id : picks_.take()) {
        const auto position = source_.assets.indexOf(id);
        if (!position || source_.deletingAssets.contains(id)) {
            continue;
        }
        const photostore::AssetRef asset = source_.assets[*position];
        GalleryCell* cell = tile(id);
        const auto frame = cell ? view_->windowFrame(*cell) : std::nullopt;
        // A tile out of view has no cell to take a picture from, so a prepared or cached thumbnail
        // is used, or an empty image if there is neither.
        const QImage image = cell ? cell->image() : preparedOrCached(*asset).value_or(QImage());
        source_.addToDrag(asset, image, frame.value_or(activeDrag_->frame));
    }
    refreshVisible();
}

bool GalleryGridController::sendAction(GalleryCell& cell) {
    if (!takesTouches(cell) || !source_.canLift || !source_.canLift()) {
        return false;
    }
    if (source_.send) {
        source_.send(cell.asset);
    }
    return true;
}

// Prefers the loader's prepared thumbnail to the recent-photo cache. The version of a prepared one
// is not compared, so an edited photo can show its earlier picture until the new one is delivered;
// isReady() does compare the dates.
std::optional<QImage> GalleryGridController::preparedOrCached(const photostore::Asset& asset) const {
    if (auto entry = thumbnails_.entry(asset.localIdentifier)) {
        return entry->image;
    }
    return recent_.cached ? recent_.cached(asset, targetPixels()) : std::nullopt;
}

// Brings a tile in line with its item, the inputs, the picks and the best picture at hand, then
// requests the thumbnail. It can be called any number of times for the same tile. visible tells
// the loader whether the tile is on screen or only being prepared.
void GalleryGridController::refresh(GalleryCell& cell, bool visible) {
    if (!cell.identifier) {
        return;
    }
    const QString& item = *cell.identifier;
    const QString key = items_.assetKey(item);
    const QImage cached = items_.cachedImage(key);
    const QImage slotThumbnail = items_.slotThumbnail(item);
    // Tiles with a cached picture stay visible even while the grid does not show its cells.
    cell.setContentHidden(cached.isNull() && !source_.showsCells);
    cell.hiddenAssets = source_.hiddenAssets;
    cell.deleting = source_.deletingAssets.contains(key);
    cell.refracted = isRefracted(cell);
    cell.picked = picks_.contains(key);
    const photostore::AssetRef asset = items_.asset(item);
    if (!asset) {
        // A placeholder, or a cached stand-in before the list is fetched: nothing to request.
        cell.asset.reset();
        cell.setActionable(false, {});
        cell.setImage(slotThumbnail.isNull() ? cached : slotThumbnail);
        cell.setArtworkOpacity(1);
        cell.updatePresentation();
        return;
    }
    const std::optional<QImage> thumbnail = preparedOrCached(*asset);
    const bool dimmed = source_.dimmedAssets.contains(asset->localIdentifier);
    if (cell.asset && sameVersion(*cell.asset, *asset)) {
        cell.setArtworkOpacity(dimmed ? dimmedOpacity : 1);
        if (thumbnail) {
            cell.setImage(*thumbnail);
        } else if (cell.image().isNull()) {
            cell.setImage(slotThumbnail.isNull() ? cached : slotThumbnail);
        }
        cell.updatePresentation();
    } else {
        const bool hadAsset = cell.asset != nullptr;
        QImage image = thumbnail ? *thumbnail : !slotThumbnail.isNull() ? slotThumbnail : cached;
        // A tile that had no asset was showing a placeholder for this item, and its picture stays
        // until the thumbnail arrives. If it had another asset, that picture belongs to a
        // different photo or version and is dropped.
        if (image.isNull() && !hadAsset) {
            image = cell.image();
        }
        cell.asset = asset;
        cell.setActionable(true, photos::photoTitle(*asset));
        cell.setImage(image);
        cell.setArtworkOpacity(dimmed ? dimmedOpacity : 1);
        cell.updatePresentation();
    }
    // During a scrub tiles are requested as if off screen, so that rows flying past do not take
    // the place of those it stops at.
    thumbnails_.load(asset, visible && !scrub_.active());
}

void GalleryGridController::refreshVisible() {
    for (GalleryCell* cell : visibleTiles()) {
        refresh(*cell, true);
    }
}

std::vector<GalleryCell*> GalleryGridController::visibleTiles() const {
    std::vector<GalleryCell*> tiles;
    for (CollectionCell* cell : view_->visibleCells()) {
        if (auto* tile = qobject_cast<GalleryCell*>(cell)) {
            tiles.push_back(tile);
        }
    }
    return tiles;
}

// Searches the visible tiles only, so null means the photo is either off screen or not in the
// grid.
GalleryCell* GalleryGridController::tile(const QString& assetID) const {
    for (GalleryCell* cell : visibleTiles()) {
        if (cell->asset && cell->asset->localIdentifier == assetID) {
            return cell;
        }
    }
    return nullptr;
}

// Puts a delivered thumbnail on its tile. The modification dates must match, or a late delivery
// for an earlier version would cover the edited photo. The first frame is checked even without a
// matching tile.
void GalleryGridController::delivered(const photostore::AssetRef& asset, const QImage& image) {
    for (GalleryCell* cell : visibleTiles()) {
        if (cell->asset && cell->asset->localIdentifier == asset->localIdentifier &&
            sameDate(cell->asset->modificationDate, asset->modificationDate)) {
            cell->show(image);
            break;
        }
    }
    checkInitialFrame();
}

// Reports deleted photos once they are gone from both the fetched list and the items shown, so the
// tile stays marked as deleting until it has left the grid. An identifier can be reported again
// until the inputs drop it from deletingAssets.
void GalleryGridController::finishDeletedAssets() {
    if (applyingSnapshot_ || !items_.assets().result() || source_.deletingAssets.isEmpty()) {
        return;
    }
    QSet<QString> gone;
    for (const QString& id : source_.deletingAssets) {
        if (!items_.assets().contains(id) && !items_.items().contains(items_.item(id))) {
            gone.insert(id);
        }
    }
    if (!gone.isEmpty()) {
        // Deferred because this runs inside update() and finishApply(), and the callback may well
        // change the inputs again.
        defer([this, gone] {
            if (source_.didRemoveAssets) {
                source_.didRemoveAssets(gone);
            }
        });
    }
}

// The newest end.

double GalleryGridController::bottomOffset() const {
    // With content 5000 high, a viewport of 800 and a bottom inset of 80 this is 4280. Content
    // only 300 high would give -420, so with a top inset of 100 the result is held at -100, the
    // top rest position.
    const auto insets = view_->adjustedContentInset();
    return std::max(-insets.top,
                    view_->contentSize().height() - view_->viewportSize().height() + insets.bottom);
}

// The grid must not move by itself under a finger, during a scrub or a drag, while it is still
// gliding or behind the viewer.
bool GalleryGridController::canFollowBottom() const {
    return !scrub_.active() && !activeDrag_ && !source_.viewerVisible && !view_->isTracking() &&
           !view_->isDragging() && !view_->isDecelerating();
}

void GalleryGridController::scrollToBottom(bool animated) {
    // The content height has to be current before the bottom offset is computed from it.
    // Differences of up to half a point are left alone to avoid pointless scroll callbacks.
    view_->layoutIfNeeded();
    if (std::abs(view_->contentOffset().y() - bottomOffset()) > 0.5) {
        view_->setContentOffset(QPointF(view_->contentOffset().x(), bottomOffset()), animated);
    }
}

void GalleryGridController::requestNewest(bool animated) {
    scrollToBottom(animated);
    // After the scroll: an animated one that it stopped short of the newest row reports its end on the way.
    followsNewest_ = true;
}

void GalleryGridController::stopScroll() {
    // Setting the present offset again without animation ends a scroll in progress where it
    // stands.
    view_->setContentOffset(view_->contentOffset(), false);
}

void GalleryGridController::updateInsets() {
    // The present insets are read first so that the left and right ones are kept.
    auto insets = view_->contentInset();
    insets.top = source_.topInset;
    insets.bottom = source_.bottomInset;
    view_->setContentInset(insets);
    auto indicator = view_->verticalScrollIndicatorInsets();
    indicator.top = source_.topInset;
    indicator.bottom = source_.bottomInset;
    view_->setVerticalScrollIndicatorInsets(indicator);
    view_->invalidateLayout();
}

// Puts a new grid at its newest end. It waits until the view has a size, and didLayout() tries
// again after each pass while needsBottom_ is set.
void GalleryGridController::anchorInitialSnapshot() {
    if (!needsBottom_ || applyingSnapshot_ || anchoringInitialSnapshot_ ||
        !(view_->viewportSize().width() > 0) || !(view_->viewportSize().height() > 0)) {
        return;
    }
    // scrollToBottom() can trigger a layout pass, and didLayout() calls this method again; the
    // flag stops that recursion.
    anchoringInitialSnapshot_ = true;
    scrollToBottom(false);
    // Cached stand-ins and placeholders are anchored again on every pass until the real list shows.
    if (items_.assets().result() && items_.assets().revision() == source_.assets.revision()) {
        needsBottom_ = false;
    }
    anchoringInitialSnapshot_ = false;
}

// Tells where a photo rests or will rest, in window coordinates. It comes from the layout and not
// from a cell, so a photo scrolled out of view has an answer too. Nothing is returned before the
// grid is anchored or while it is out of a window.
std::optional<QRectF> GalleryGridController::settledFrame(const QString& assetID) const {
    if (needsBottom_ || !view_->isInWindow()) {
        return std::nullopt;
    }
    const auto indexPath = dataSource_->indexPath(items_.item(assetID));
    if (!indexPath) {
        return std::nullopt;
    }
    if (!applyingSnapshot_) {
        const auto attributes = view_->layoutAttributesForItem(*indexPath);
        if (!attributes || attributes->frame.isEmpty()) {
            return std::nullopt;
        }
        return view_->convertToWindow(attributes->frame);
    }
    // During an update only an arriving photo that is the newest item, while the grid follows the
    // bottom, has a settled place to answer.
    const QStringList& ids = items_.items();
    const bool answers = source_.arrivingAssets.contains(assetID) && layout_->followsBottomDuringUpdate &&
                         !ids.isEmpty() && source_.arrivingAssets.contains(items_.assetKey(ids.last())) &&
                         source_.assets.revision() == items_.assets().revision() && !view_->isTracking() &&
                         !view_->isDecelerating() && indexPath->item < ids.size() &&
                         ids[indexPath->item] == items_.item(assetID);
    if (!answers) {
        return std::nullopt;
    }
    // The frame is computed as if the grid already rested at its end with all the new items, since
    // the attributes in the view may still be those of the running transition.
    const auto frame =
        layout_->bottomAnchoredFrame(indexPath->item, int(ids.size()), view_->contentOffset().y());
    return frame ? view_->convertToWindow(*frame) : std::nullopt;
}

// The initial frame.

bool GalleryGridController::canRevealInitialFrame() const {
    return !didPrepareInitialFrame_ && !needsBottom_ && !applyingSnapshot_ && items_.assets().result() &&
           items_.assets().revision() == source_.assets.revision() && view_->isInWindow() &&
           view_->viewportSize().width() > 0 && view_->viewportSize().height() > 0;
}

bool GalleryGridController::isReady(const photostore::AssetRef& asset) const {
    if (const auto entry = thumbnails_.entry(asset->localIdentifier)) {
        if (sameDate(entry->modified, asset->modificationDate)) {
            return true;
        }
    }
    if (recent_.cached && recent_.cached(*asset, targetPixels())) {
        return true;
    }
    // A photo whose thumbnail cannot be had counts as ready; otherwise it would hold back the
    // first frame until the timeout.
    return thumbnails_.isUnavailable(asset->localIdentifier);
}

// Reveals the grid when every visible photo has a picture. It is called after each event that
// could complete this, and does nothing once the frame has been prepared or while the conditions
// do not hold.
void GalleryGridController::checkInitialFrame() {
    if (!canRevealInitialFrame()) {
        return;
    }
    // An empty library has no tiles to wait for.
    if (items_.assets().identifiers().isEmpty()) {
        finishInitialFrame();
        return;
    }
    std::vector<photostore::AssetRef> visible;
    for (GalleryCell* cell : visibleTiles()) {
        if (cell->asset) {
            visible.push_back(cell->asset);
        }
    }
    // No visible asset means the tiles are not laid out yet, which is not the same as being ready.
    const bool ready =
        !visible.empty() && std::all_of(visible.begin(), visible.end(),
                                        [this](const photostore::AssetRef& a) { return isReady(a); });
    if (ready) {
        finishInitialFrame();
    } else if (!initialFrameTimeout_.isScheduled()) {
        // The timeout is started once and later checks leave it running, so a slow trickle of
        // thumbnails cannot put the reveal off again and again.
        initialFrameTimeout_ = scheduler_.after(initialFrameTimeout, [this] { finishInitialFrame(); });
    }
}

void GalleryGridController::finishInitialFrame() {
    initialFrameTimeout_.cancel();
    // The timeout can fire while a snapshot is being applied or the view is out of its window. The
    // reveal is then skipped, and the next check starts a new wait.
    if (!canRevealInitialFrame()) {
        return;
    }
    didPrepareInitialFrame_ = true;
    defer([this] {
        // The list can be reset between the scheduling and this turn, which clears the flag, so
        // the state is checked again.
        if (didPrepareInitialFrame_ && source_.assets.result() && source_.initialFrameReady) {
            source_.initialFrameReady();
        }
    });
}

// Layout passes and scrolling.

void GalleryGridController::didLayout(CollectionView& view) {
    const QSizeF size = view.viewportSize();
    const double scale = std::max(view.displayScale(), 1.0);
    const double side = tileSide(size.width(), scale);
    if (!(side > 0) || !(size.height() > 0)) {
        return;
    }
    // The size is stored only after the checks above, so the first usable layout counts as a
    // change.
    const bool viewportChanged = size != laidOutViewport_;
    laidOutViewport_ = size;
    const int pixels = thumbnailPixels(side, scale);
    // The thumbnail size follows the tile side and the display scale. When it changes, requests
    // and prepared pictures of the old size are dropped before the new target is set, and the
    // visible tiles are requested anew.
    if (thumbnails_.target() != QSize(pixels, pixels)) {
        thumbnails_.resetRequests();
        thumbnails_.clearPrepared();
        thumbnails_.setTarget(QSize(pixels, pixels));
        lastWarmRow_.reset();
        loadVisible();
    }
    if (needsBottom_) {
        anchorInitialSnapshot();
    } else if (viewportChanged && !applyingSnapshot_ && isFollowingBottom()) {
        // A rotation or resize moves the bottom, so a grid that was following it is put back
        // there.
        scrollToBottom(false);
    }
    warmNearby();
    checkInitialFrame();
}

void GalleryGridController::loadVisible() {
    for (GalleryCell* cell : visibleTiles()) {
        if (cell->asset) {
            thumbnails_.load(cell->asset, true);
        }
    }
}

void GalleryGridController::scrollViewDidScroll(ui::collection::ScrollView& view) {
    // Only scrolling by the user decides whether the grid follows new photos. Offsets set by the
    // grid itself, for instance during an update, must not switch that off; a scrub or a
    // second-finger scroll sets offsets too but counts as the user's.
    const bool programmatic =
        !view.isDragging() && !view.isDecelerating() && !scrub_.active() && !stackScrollOffset_.active();
    if (!programmatic) {
        followsNewest_ = view.contentOffset().y() >= bottomOffset() - followSlack;
    }
    warmNearby();
    scrolled();
}

void GalleryGridController::scrollViewWillEndDragging(ui::collection::ScrollView& view, QPointF, QPointF& target) {
    // Rows that all fit above the bottom inset rest there: the scroll range the top inset leaves above
    // such short content is no place to stop, with the newest row sunk under the tab bar.
    const auto insets = view.adjustedContentInset();
    // With content 700, a viewport of 800 and a bottom inset of 80 the sum is -20. Given a top
    // inset of 100, the drag then settles at -20, where the last row ends at 720, just above the
    // bottom inset.
    if (view.contentSize().height() - view.viewportSize().height() + insets.bottom <= 0) {
        target.setY(bottomOffset());
    }
}

void GalleryGridController::scrollViewDidEndScrollingAnimation(ui::collection::ScrollView& view) {
    // scrollViewDidScroll() leaves followsNewest_ alone during an animated scroll, so it is
    // settled here, from the place where the scroll ended.
    followsNewest_ = view.contentOffset().y() >= bottomOffset() - followSlack;
}

bool GalleryGridController::scrollViewShouldScrollToTop(ui::collection::ScrollView&) {
    if (!source_.canScroll || scrub_.active()) {
        return false;
    }
    // Leaving for the oldest photos ends the following, or the next update would pull the grid
    // back down.
    followsNewest_ = false;
    // The list runs from oldest to newest, so up to 24 photos at its front are the ones about to
    // appear. It is read when the work runs, not now.
    defer([this] {
        const auto& assets = items_.assets();
        for (std::size_t i = 0; i < std::min<std::size_t>(assets.count(), 24); ++i) {
            thumbnails_.load(assets[i], false);
        }
    });
    return true;
}

void GalleryGridController::willDisplay(CollectionView&, CollectionCell& cell, const IndexPath&) {
    // A prepared cell can wait before it is shown, so its state is brought up to date here and its
    // thumbnail requested as visible.
    if (auto* tile = qobject_cast<GalleryCell*>(&cell)) {
        refresh(*tile, true);
    }
}

void GalleryGridController::didEndDisplaying(CollectionView&, CollectionCell& cell, const IndexPath&) {
    if (auto* tile = qobject_cast<GalleryCell*>(&cell); tile && tile->asset) {
        thumbnails_.endDisplaying(tile->asset);
    }
}

void GalleryGridController::prefetchItems(CollectionView&, const std::vector<IndexPath>& indexPaths) {
    for (const IndexPath& indexPath : indexPaths) {
        const QString* item = dataSource_->itemIdentifier(indexPath);
        // The index path may no longer match an item after an update, and placeholders have no
        // asset; both are skipped.
        if (const auto asset = item ? items_.asset(*item) : nullptr) {
            thumbnails_.load(asset, false);
        }
    }
}

void GalleryGridController::cancelPrefetching(CollectionView&, const std::vector<IndexPath>& indexPaths) {
    for (const IndexPath& indexPath : indexPaths) {
        const QString* item = dataSource_->itemIdentifier(indexPath);
        if (const auto asset = item ? items_.asset(*item) : nullptr) {
            thumbnails_.cancelPrefetch(asset);
        }
    }
}

// Requests thumbnails around the visible rows. It is called on every scroll step and layout pass,
// so it returns until the window has moved far enough from the row of the last warm-up.
void GalleryGridController::warmNearby() {
    if (needsBottom_ || applyingSnapshot_) {
        return;
    }
    const int assetCount = int(items_.assets().count());
    const auto window =
        WarmWindow::around(view_->contentOffset().y(), view_->viewportSize().height(), layout_->itemSide(),
                           layout_->topPadding(), layout_->leadingSlots(), layout_->itemCount(), assetCount);
    if (!window || !window->movedFrom(lastWarmRow_)) {
        return;
    }
    // lastWarmRow_ is empty at the start and after a new list, thumbnail size or cache capacity,
    // so the extra work below is repeated in those cases.
    const bool firstWarmUp = !lastWarmRow_;
    lastWarmRow_ = window->firstRow;
    const int capacity = source_.recentCapacity;
    // The few assets are picked now (the library list is not copied); the warm-up runs on the next turn.
    const photos::PhotoAssets& assets = items_.assets();
    const int count = int(assets.count());
    // The start is held at 0 but the end is not checked, so callers must pass at most count. With
    // 50 photos and a capacity of 200 the newest ones run from -150, which becomes 0, to 50.
    const auto pick = [&assets](int from, int to) {
        std::vector<photostore::AssetRef> picked;
        for (int i = std::max(from, 0); i < to; ++i) {
            picked.push_back(assets[std::size_t(i)]);
        }
        return picked;
    };
    std::vector<photostore::AssetRef> warm;
    for (int position : window->positions(count, capacity)) {
        warm.push_back(assets[std::size_t(position)]);
    }
    // The first warm-up also feeds the recent-photo cache with the newest thumbnails and loads the oldest
    // page.
    std::vector<photostore::AssetRef> newest =
        firstWarmUp ? pick(count - capacity, count) : std::vector<photostore::AssetRef>{};
    std::vector<photostore::AssetRef> oldest =
        firstWarmUp ? pick(0, std::min(window->pageSlots, count)) : std::vector<photostore::AssetRef>{};
    warming_ = scheduler_.after(
        0, [this, warm = std::move(warm), newest = std::move(newest), oldest = std::move(oldest)] {
            thumbnails_.warm(warm);
            const int pixels = targetPixels();
            for (const auto& asset : newest) {
                // A thumbnail already prepared goes straight into the recent-photo cache; for the
                // others only a load is requested here.
                if (recent_.needs && recent_.needs(*asset, pixels)) {
                    if (const auto entry = thumbnails_.entry(asset->localIdentifier); entry && recent_.keep) {
                        recent_.keep(entry->image, *asset, pixels);
                    } else {
                        thumbnails_.load(asset, false);
                    }
                }
            }
            for (const auto& asset : oldest) {
                thumbnails_.load(asset, false);
            }
        });
}

GridScroll GalleryGridController::scrollState() const {
    const auto insets = view_->adjustedContentInset();
    const auto indicator = view_->verticalScrollIndicatorInsets();
    return {view_->contentOffset().y(),
            insets.top,
            insets.bottom,
            indicator.top,
            indicator.bottom,
            view_->bounds(),
            view_->contentSize().height(),
            bottomOffset()};
}

// Gestures.

bool GalleryGridController::canHold(QPointF contentPoint) const {
    // Touches in the strip at the edge belong to the scrub, so a hold never starts there, even
    // when the grid cannot scroll.
    return !scrub_.active() && source_.canLift && source_.canLift() &&
           !IndicatorScrub::startsAt(contentPoint.x(), view_->bounds()) &&
           view_->indexPathForItem(contentPoint).has_value();
}

// Follows a hold from start to end and passes each sample on to the drag. If no tile could be
// lifted at the start, activeDrag_ stays empty and the later samples go nowhere.
void GalleryGridController::handleHold(const HoldSample& sample) {
    if (sample.state == GestureState::Began) {
        activeDrag_.reset();
        GalleryCell* cell = cellAt(sample.location);
        const auto frame = cell ? view_->windowFrame(*cell) : std::nullopt;
        if (source_.canLift && source_.canLift() && cell && takesTouches(*cell) && frame) {
            // The asset, picture and frame are kept for the whole hold because the cell can scroll
            // away or be reused for another photo meanwhile.
            activeDrag_ = HeldTile{cell->asset, cell->image(), *frame};
        }
    }
    if (activeDrag_ && source_.drag) {
        source_.drag(sample, activeDrag_->asset, activeDrag_->image, activeDrag_->frame);
    }
    if (sample.state == GestureState::Began && activeDrag_ && !picks_.empty()) {
        // After the lift has settled, which the tab schedules as the hold begins: a photo added before
        // then would stay on its tile.
        addingPicks_ = scheduler_.after(0, [this] { addPicksToDrag(); });
    }
    // The ending sample has been passed on above, so the drag hears of its end before the state is
    // cleared. Picks that have not joined yet are cancelled with it.
    if (isEnd(sample.state)) {
        activeDrag_.reset();
        stackScrollOffset_.reset();
        addingPicks_.cancel();
    }
}

// Uses the same edge strip as canHold(), so one touch cannot start both. Content that fits the
// view leaves nothing to scrub.
bool GalleryGridController::scrubMayStart(QPointF contentPoint) const {
    return source_.canScroll && scrollState().canScroll() &&
           IndicatorScrub::startsAt(contentPoint.x(), view_->bounds());
}

void GalleryGridController::scrub(GestureState state, double viewY) {
    if (state == GestureState::Began) {
        // The scroll position is recorded together with the touch, so the grid moves on from where
        // it is, and any glide is stopped so that it does not work against the finger.
        scrub_.begin(viewY, scrollState().progress());
        stopScroll();
        scrolled();
        return;
    }
    if (!scrub_.active()) {
        return;
    }
    if (state == GestureState::Changed) {
        if (const auto y = scrub_.offsetFor(viewY, scrollState())) {
            view_->setContentOffset(QPointF(view_->contentOffset().x(), *y), false);
        }
    } else if (isEnd(state)) {
        scrub_.end();
        view_->flashScrollIndicators();
        // Tiles that came into view during the scrub were requested as if off screen; the ones it
        // stopped at are requested as visible now.
        loadVisible();
        scrolled();
    }
}

std::optional<QRectF> GalleryGridController::scrollHandleFrame() const {
    // The namespace is needed: without it the name would find this method instead of the free
    // function.
    return scrub_.active() ? std::optional(gallery::scrollHandleFrame(scrollState())) : std::nullopt;
}

// Scrolls the grid with one finger while another holds the lifted photos. The translation is
// counted from the start of the pan, and the resulting offset is clamped to the scroll range, so
// there is no bounce.
void GalleryGridController::scrollWhileDragging(GestureState state, double translationY) {
    if (!source_.canAddToDrag) {
        stackScrollOffset_.reset();
        return;
    }
    if (const auto y = stackScrollOffset_.follow(state, translationY, view_->contentOffset().y(),
                                                 [this](double offset) { return scrollState().clampedOffset(offset); })) {
        view_->setContentOffset(QPointF(view_->contentOffset().x(), *y), false);
    }
}

// Tile locations.

TileLocations::~TileLocations() = default;

std::optional<QRectF> TileLocations::frame(const QString& assetID, const QRectF& rect) const {
    // The controller is registered only between its constructor and destructor. Outside that time
    // each call here answers with nothing or has no effect.
    GalleryCell* cell = controller_ ? controller_->tile(assetID) : nullptr;
    const auto frame = cell ? controller_->view().windowFrame(*cell) : std::nullopt;
    if (!frame || frame->isEmpty()) {
        return std::nullopt;
    }
    // A tile counts as on screen with at least 55 % of its height inside; the allowance keeps exactly
    // 55 % counted despite the rounding of the intersection.
    constexpr double allowance = 1e-6;
    // A tile 100 points high with 40 of them outside the rectangle still counts, as 60 is at least
    // 55; with 50 outside it does not. The answer is the whole frame, not the part inside.
    return frame->intersected(rect).height() >= 0.55 * frame->height() - allowance ? frame : std::nullopt;
}

QImage TileLocations::image(const QString& assetID) const {
    GalleryCell* cell = controller_ ? controller_->tile(assetID) : nullptr;
    return cell ? cell->image() : QImage();
}

void TileLocations::fillImage(const QImage& image, const QString& assetID) {
    GalleryCell* cell = controller_ ? controller_->tile(assetID) : nullptr;
    // Only an empty tile is filled, so a thumbnail already on it is never replaced by the picture
    // passed in.
    if (cell && cell->image().isNull()) {
        cell->show(image);
    }
}

std::optional<QRectF> TileLocations::settledFrame(const QString& assetID) const {
    return controller_ ? controller_->settledFrame(assetID) : std::nullopt;
}

void TileLocations::scrollToNewest(bool animated) {
    if (controller_) {
        controller_->requestNewest(animated);
    }
}

void TileLocations::stopScroll() {
    if (controller_) {
        controller_->stopScroll();
    }
}

} // namespace tavrin::gallery
