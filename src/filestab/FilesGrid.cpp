/*
 * Shows file entries as a scrolling grid and turns touches into opening, holding, stacking and
 * picking. setEntries() updates entries_ and the positions_ index before the data source, because
 * cells are made and configured by looking ids up through entry(). Changes of state go through
 * refreshVisible(), which rebuilds the look of the visible cells and starts missing thumbnail
 * loads. Loads begin as a cell comes on screen and are cancelled as it leaves. panBeforeHold_ has
 * a value exactly while a hold is taken, and the gesture code and setScrollable() depend on it.
 */
#include "FilesGrid.h"

#include "files/thumbnails/ThumbnailProvider.h"
#include "platform/gestures/GestureRecognizer.h"
#include "platform/gestures/GestureSet.h"
#include "platform/gestures/Recognizers.h"
#include "ui/touches/GridTaps.h"

#include <algorithm>
#include <cmath>

namespace tavrin::filestab {

using files::TavrinFileEntry;
using files::ThumbnailKey;
using files::ThumbnailPtr;
using ui::collection::CollectionCell;
using ui::collection::CollectionView;
using ui::collection::IndexPath;

// Looks in the memory cache alone and starts no load, so it can be called while a cell is being
// configured.
files::ThumbnailPtr ProviderThumbnails::cached(const ThumbnailKey& key) {
    return provider_.memoryCache().find(key);
}

Task<ThumbnailPtr> ProviderThumbnails::load(ThumbnailKey key, bool retrySystemIcon, CancellationToken token) {
    auto loading = provider_.load(std::move(key), retrySystemIcon, std::move(token));
    co_return co_await std::move(loading);
}

FilesGrid::FilesGrid(Scheduler& scheduler, animation::FrameClock& frames, FileThumbnails& thumbnails,
                     double captionHeight, double displayScale)
    : scheduler_(scheduler), thumbnails_(thumbnails), scale_(displayScale) {
    auto layout = std::make_unique<FileGridCollectionLayout>(captionHeight);
    // The view takes ownership of the layout on the next line. This plain pointer stays for
    // reading frames and offsets, and is valid only as long as the view keeps that layout.
    layout_ = layout.get();
    view_ = std::make_unique<CollectionView>(scheduler, frames, std::move(layout));
    view_->registerCell(FileCell::reuseID, [] { return std::make_unique<FileCell>(); });
    view_->setDelegate(this);
    view_->setShowsVerticalScrollIndicator(true);
    view_->setAlwaysBounceVertical(true);
    dataSource_ = std::make_unique<ui::collection::DiffableDataSource<int, TavrinFileEntry::ID>>(
        *view_, [this](CollectionView& view, const IndexPath& indexPath, const TavrinFileEntry::ID& id) -> CollectionCell& {
            return makeCell(view, indexPath, id);
        });
    installGestures();
}

// The view is told to forget its delegate first, so that tearing down cannot call back into a grid
// that is going away. The data source was built on a reference to the view, so it goes while the
// view still exists.
FilesGrid::~FilesGrid() {
    view_->setDelegate(nullptr);
    dataSource_.reset();
}

void FilesGrid::installGestures() {
    gestures::GestureSet& set = view_->gestureSet();
    press_ = std::make_unique<touches::PhotoTouches::Coordinator>(touches::PhotoTouches{
        {}, {}, [] { return true; },
        [this](QPointF window) { return handlers_.canHold && handlers_.canHold(window); },
        [this](const touches::PhotoGestureEvent& event) { primaryChanged(event); }});
    // The hold recognizer is needed below, both for the taps and for the pan that has to work
    // beside it.
    gestures::LongPressRecognizer& hold = press_->install(set);
    // A tap opens its file, or, with another finger while a file is held, stacks it; a picking click
    // keeps it for the next lift.
    const touches::GridTaps taps = touches::GridTaps::install(
        set, hold,
        {[this] { return panBeforeHold_.has_value(); }, [this] { return view_->isTouchCatchingMotion(); },
         [this](QPointF window) {
             // The entry is looked up when the tap lands, so it is the one shown at that moment.
             // The image passed on is null when no thumbnail is ready.
             const auto found = entryAt(window);
             if (found && handlers_.activate) {
                 const ThumbnailPtr picture = thumbnail(*found);
                 handlers_.activate(*found, picture ? picture->image() : QImage());
             }
         },
         [this](QPointF window) { pick(window); }});
    // While a hold is taken another finger scrolls the grid under the lifted stack.
    auto& stackPan = set.add<gestures::PanRecognizer>(ui::collection::ScrollView::kPanHysteresis);
    // Without a hold this pan takes no touches, which leaves ordinary scrolling to the view's own
    // pan.
    stackPan.shouldReceive = [this](QPointF) { return panBeforeHold_.has_value(); };
    stackPan.onAction = [this](const gestures::GestureRecognizer& pan) {
        scrollDraggedStack(pan.state(), pan.location().y() - pan.startLocation().y());
    };
    // The pan has to run while the first finger still holds, so it is allowed alongside the hold,
    // the taps made during a hold and the view's own pan.
    set.allowSimultaneous(stackPan, hold);
    set.allowSimultaneous(stackPan, taps.whileHeld);
    set.allowSimultaneous(stackPan, view_->panGesture());
}

// Moves the grid by the second finger's translation while a file is held. Outside a hold the
// follower is reset, so a pan that outlives the hold does not go on scrolling.
void FilesGrid::scrollDraggedStack(gestures::GestureState state, double translationY) {
    if (!panBeforeHold_) {
        stackScroll_.reset();
        return;
    }
    // The limits are read at each call, so a layout change in the middle of a drag is taken into
    // account.
    const auto clamp = [this](double y) { return std::clamp(y, view_->minimumOffsetY(), view_->maximumOffsetY()); };
    if (const auto y = stackScroll_.follow(state, translationY, view_->contentOffset().y(), clamp)) {
        view_->setContentOffset(QPointF(view_->contentOffset().x(), *y), false);
    }
}

void FilesGrid::pick(QPointF windowPoint) {
    const auto found = entryAt(windowPoint);
    // A pick has to be something the next hold could lift, so it passes the same canHold check as
    // the hold itself. Picking the same file again takes the pick back.
    if (!found || !found->isAvailable || !handlers_.canHold || !handlers_.canHold(windowPoint)) {
        return;
    }
    picks_.toggle(found->id);
    refreshVisible();
}

// The picks join the stack the hold just lifted, as taps of another finger on their cells would.
void FilesGrid::addPicksToStack() {
    // This runs from the scheduler, so the hold may be over by now. Picks whose entry has gone are
    // skipped.
    if (!panBeforeHold_ || !handlers_.addPicked) {
        return;
    }
    for (const TavrinFileEntry::ID& id : picks_.take()) {
        if (const TavrinFileEntry* picked = entry(id)) {
            const ThumbnailPtr picture = thumbnail(*picked);
            handlers_.addPicked(*picked, picture ? picture->image() : QImage());
        }
    }
    refreshVisible();
}

// While a hold is taken the grid's own pan is off, so the finger drags the lifted file, not the grid;
// the wheel still scrolls it, as another finger would.
void FilesGrid::primaryChanged(const touches::PhotoGestureEvent& event) {
    using gestures::GestureState;
    switch (event.state) {
    case GestureState::Began:
        // The handler may refuse the hold. panBeforeHold_ then stays empty, and the later states
        // of this gesture are ignored.
        if (handlers_.hold && handlers_.hold(event)) {
            // The earlier setting is remembered instead of assuming true: if setScrollable(false)
            // had turned the pan off, the end of the hold leaves it off.
            panBeforeHold_ = view_->isPanEnabled();
            view_->setPanEnabled(false);
            view_->setWheelWhilePanOff(true);
            if (!picks_.empty()) {
                // Scheduled with no delay instead of called here, so the picks follow once the
                // hold has been taken. The end of the hold cancels it.
                addingPicks_ = scheduler_.after(0, [this] { addPicksToStack(); });
            }
        }
        break;
    case GestureState::Changed:
        if (panBeforeHold_ && handlers_.hold) {
            handlers_.hold(event);
        }
        break;
    case GestureState::Ended:
    case GestureState::Cancelled:
    case GestureState::Failed:
        // All three endings share this path, so a cancelled or failed hold also gives the pan
        // back. The handler hears of the end before the hold state is cleared.
        if (panBeforeHold_) {
            if (handlers_.hold) {
                handlers_.hold(event);
            }
            view_->setPanEnabled(*panBeforeHold_);
            view_->setWheelWhilePanOff(false);
            panBeforeHold_.reset();
            stackScroll_.reset();
            addingPicks_.cancel();
        }
        break;
    case GestureState::Possible:
        break;
    }
}

// Replaces the entries. With the same ids in the same order the data source is left alone and the
// visible cells are just configured again, which covers a changed name, size or date. `moved` is
// handed to the data source when a snapshot is applied, and is called at once otherwise.
void FilesGrid::setEntries(std::vector<TavrinFileEntry> entries, bool animated, std::function<void()> moved) {
    const bool sameItems = std::equal(entries.begin(), entries.end(), entries_.begin(), entries_.end(),
                                      [](const TavrinFileEntry& a, const TavrinFileEntry& b) { return a.id == b.id; });
    // The entries and their index must be current before the snapshot is applied, since makeCell()
    // finds its entry through them.
    entries_ = std::move(entries);
    positions_.clear();
    positions_.reserve(qsizetype(entries_.size()));
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        positions_.insert(entries_[i].id, i);
    }
    keepPicksShown();
    // The section count matters on the first call: an empty list equals the empty entries_, yet
    // the data source still needs its one section.
    if (!sameItems || dataSource_->snapshot().numberOfSections() == 0) {
        ui::collection::Snapshot<int, TavrinFileEntry::ID> snapshot;
        snapshot.appendSections({0});
        std::vector<TavrinFileEntry::ID> ids;
        ids.reserve(entries_.size());
        for (const auto& each : entries_) {
            ids.push_back(each.id);
        }
        snapshot.appendItems(ids);
        dataSource_->apply(std::move(snapshot), animated, std::move(moved));
        view_->invalidateLayout();
    } else if (moved) {
        moved();
    }
    refreshVisible();
}

void FilesGrid::setMarks(Marks marks) {
    if (marks == marks_) {
        return;
    }
    marks_ = std::move(marks);
    // A newly hidden file loses its pick here, before the cells are drawn again.
    keepPicksShown();
    refreshVisible();
}

// A pick stays only while its file is shown, available and not hidden.
void FilesGrid::keepPicksShown() {
    picks_.keepOnly([this](const TavrinFileEntry::ID& id) {
        const TavrinFileEntry* shown = entry(id);
        return shown && shown->isAvailable && !marks_.hidden.contains(id);
    });
}

void FilesGrid::setInsets(double top, double bottom) {
    const ui::collection::EdgeInsets insets{top, 0, bottom, 0};
    // Unchanged insets are skipped, so repeated calls do not cause a new layout.
    if (view_->contentInset() != insets) {
        view_->setContentInset(insets);
        view_->setVerticalScrollIndicatorInsets(insets);
        view_->invalidateLayout();
    }
}

// The scale is part of the thumbnail key. After a change the shown thumbnails no longer match, and
// refreshVisible() loads those the cache lacks at the new scale.
void FilesGrid::setDisplayScale(double scale) {
    if (scale != scale_) {
        scale_ = scale;
        refreshVisible();
    }
}

void FilesGrid::setScrollable(bool scrollable) {
    // During a hold the pan must stay off, or the finger would drag the grid along with the file.
    // A call made then has no effect, and the end of the hold restores the earlier setting.
    if (!panBeforeHold_) {
        view_->setPanEnabled(scrollable);
    }
}

// Allows a distance of 10 from the bottom. With a bottom offset of 400, an offset of 391 still
// counts and 389 does not.
bool FilesGrid::atBottom() const {
    return std::abs(view_->contentOffset().y() - layout_->bottomOffset()) <= 10;
}

void FilesGrid::scrollViewWillBeginDragging(ui::collection::ScrollView&) {
    // Following stops as soon as a drag begins, so a layout meanwhile does not pull the grid back
    // down.
    followsBottom_ = false;
}

void FilesGrid::scrollViewDidEndDragging(ui::collection::ScrollView&, bool willDecelerate) {
    // When the grid goes on gliding, its resting place is not known yet, and
    // scrollViewDidEndDecelerating() decides instead.
    if (!willDecelerate) {
        followsBottom_ = atBottom();
    }
}

void FilesGrid::scrollViewDidEndDecelerating(ui::collection::ScrollView&) {
    followsBottom_ = atBottom();
}

void FilesGrid::scrollToBottom(bool animated) {
    followsBottom_ = true;
    // The bottom offset comes from the layout, so pending changes are laid out before it is read.
    view_->layoutIfNeeded();
    view_->setContentOffset({0, layout_->bottomOffset()}, animated);
}

// Puts the item's lower edge at the bottom of the visible area, without animation. With a viewport
// 800 high and a bottom inset of 100, the visible bottom is 700, so an item ending at 1500 gives
// an offset of 800. The result is then clamped to the scroll range. An unknown id changes nothing.
void FilesGrid::scrollTo(const TavrinFileEntry::ID& id) {
    const auto found = dataSource_->indexPath(id);
    if (!found) {
        return;
    }
    view_->layoutIfNeeded();
    const QRectF frame = layout_->itemFrame(found->item);
    const double visibleBottom = view_->viewportSize().height() - view_->adjustedContentInset().bottom;
    const double offset = std::clamp(frame.bottom() - visibleBottom, view_->minimumOffsetY(), view_->maximumOffsetY());
    // Otherwise the next layout would take the grid back to the bottom.
    followsBottom_ = false;
    view_->setContentOffset({0, offset}, false);
}

// The pointer leads into entries_ and is valid only until the next setEntries(). Code that runs
// later keeps the id and asks again.
const TavrinFileEntry* FilesGrid::entry(const TavrinFileEntry::ID& id) const {
    const auto found = positions_.constFind(id);
    return found == positions_.constEnd() ? nullptr : &entries_[*found];
}

// Null for an unknown id or an item that has no cell now. The cast holds because FileCell is the
// one cell type registered.
FileCell* FilesGrid::cell(const TavrinFileEntry::ID& id) const {
    const auto found = dataSource_->indexPath(id);
    return found ? static_cast<FileCell*>(view_->cellForItem(*found)) : nullptr;
}

// The shown thumbnail is used only if its key still matches the entry and scale. A changed file
// therefore falls through to the cache and, if that has nothing, to a new load.
ThumbnailPtr FilesGrid::thumbnail(const TavrinFileEntry& entry) const {
    const ThumbnailKey key{entry, scale_};
    if (const auto found = shownThumbnails_.find(entry.id); found != shownThumbnails_.end() && (*found)->key() == key) {
        return *found;
    }
    return thumbnails_.cached(key);
}

std::optional<QRectF> FilesGrid::iconFrame(const TavrinFileEntry::ID& id) const {
    const FileCell* shown = cell(id);
    if (!shown || !shown->isDisplayed()) {
        return std::nullopt;
    }
    const auto frame = view_->windowFrame(*shown);
    if (!frame) {
        return std::nullopt;
    }
    const double side = shown->look().side;
    const QSizeF icon = shown->look().iconSize;
    // The icon is centred in a square slot at the top of the cell, above the text lines. With the
    // cell's top at 200, a side of 120 and an icon 80 high, the centre is at 260 and the icon
    // starts at 220.
    const QPointF slotCenter(frame->center().x(), frame->top() + side / 2);
    return QRectF(slotCenter - QPointF(icon.width() / 2, icon.height() / 2), icon);
}

// Returns a copy, so the result stays valid if a handler replaces the entries.
std::optional<TavrinFileEntry> FilesGrid::entryAt(QPointF windowPoint) const {
    const auto content = view_->convertFromWindow(windowPoint);
    if (!content) {
        return std::nullopt;
    }
    const auto found = view_->indexPathForItem(*content);
    const TavrinFileEntry::ID* id = found ? dataSource_->itemIdentifier(*found) : nullptr;
    const TavrinFileEntry* shown = id ? entry(*id) : nullptr;
    return shown ? std::optional(*shown) : std::nullopt;
}

CollectionCell& FilesGrid::makeCell(CollectionView& view, const IndexPath& indexPath, const TavrinFileEntry::ID& id) {
    auto& made = static_cast<FileCell&>(view.dequeueReusableCell(FileCell::reuseID, indexPath));
    if (const TavrinFileEntry* shown = entry(id)) {
        configure(made, *shown);
    }
    return made;
}

// Builds the complete look from current state, since cells are reused and anything left unset
// could show another file's data.
void FilesGrid::configure(FileCell& cell, const TavrinFileEntry& file) {
    const ThumbnailPtr picture = thumbnail(file);
    const QImage image = picture ? picture->image() : QImage();
    const bool hidden = marks_.hidden.contains(file.id);
    FileCell::Look look;
    look.name = file.name;
    look.dateLine = fileDateLine(file.date.secondsSince2001, file.date == files::FileDate::distantPast());
    if (!file.isAvailable) {
        look.detailLine = QStringLiteral("Choose again");
    } else if (file.size) {
        look.detailLine = fileSizeLine(*file.size);
    }
    look.image = image;
    look.symbol = file.symbol();
    look.systemIcon = picture && picture->usesSystemIcon();
    // The placeholder needs an elapsed wait and no image. Once a picture arrives it disappears,
    // even though the id stays in placeholderElapsed_.
    look.placeholderShown = image.isNull() && !hidden && placeholderElapsed_.contains(file.id);
    look.side = layout_->grid().thumbnail();
    look.iconSize = layout_->grid().iconSize(image.isNull() ? QSizeF() : QSizeF(image.size()));
    // Hidden wins over dimmed: a file in both sets gets opacity 0.
    look.thumbnailOpacity = hidden ? 0 : marks_.dimmed.contains(file.id) ? kDimmedOpacity : 1;
    look.picked = !hidden && picks_.contains(file.id);
    cell.setLook(std::move(look));
    // The handlers keep the id, not the entry or its image, because both may be replaced before
    // the cell calls them. They do nothing once the file is gone.
    cell.activateHandler = [this, id = file.id] {
        const TavrinFileEntry* shown = entry(id);
        if (shown && handlers_.activate) {
            const ThumbnailPtr current = thumbnail(*shown);
            handlers_.activate(*shown, current ? current->image() : QImage());
        }
    };
    cell.sendHandler = [this, id = file.id] {
        const TavrinFileEntry* shown = entry(id);
        if (shown && handlers_.send) {
            const ThumbnailPtr current = thumbnail(*shown);
            handlers_.send(*shown, current ? current->image() : QImage());
        }
    };
}

void FilesGrid::refreshVisible() {
    for (CollectionCell* each : view_->visibleCells()) {
        const auto path = view_->indexPathForCell(*each);
        const TavrinFileEntry::ID* id = path ? dataSource_->itemIdentifier(*path) : nullptr;
        if (const TavrinFileEntry* shown = id ? entry(*id) : nullptr) {
            configure(static_cast<FileCell&>(*each), *shown);
            if (!thumbnail(*shown)) {
                load(*shown, false);
            }
        }
    }
}

// Starts at most one load per key. An entry in loading_ stands for a running load and holds the
// means to cancel it.
void FilesGrid::load(const TavrinFileEntry& file, bool retrySystemIcon) {
    ThumbnailKey key{file, scale_};
    if (loading_.contains(key)) {
        return;
    }
    // Registered before the task starts, because the task removes this entry when it finishes.
    const CancellationToken token = loading_.insert(key, CancellationSource()).value().token();
    // The lambda captures nothing and takes what it needs as parameters. Parameters are kept in
    // the coroutine's frame, while captures would die with `run` when this function returns,
    // before the load is done.
    auto run = [](FilesGrid* grid, Lifetime::Watch alive, ThumbnailKey wanted, bool retry,
                  CancellationToken cancelled) -> Task<> {
        auto loading = grid->thumbnails_.load(wanted, retry, cancelled);
        const ThumbnailPtr result = co_await std::move(loading);
        // A load given up is no longer the grid's: a later one for the key may be running.
        if (!alive.alive() || cancelled.isCancelled()) {
            co_return;
        }
        grid->loading_.remove(wanted);
        // Without a result the cell stays as it is, and a later refresh or display of it can ask
        // again.
        if (result) {
            grid->stored(result);
        }
    };
    detach(run(this, lifetime_.watch(), std::move(key), retrySystemIcon, token));
}

// A result is kept only while its cell still shows that very entry at that scale.
void FilesGrid::stored(const ThumbnailPtr& thumbnail) {
    const TavrinFileEntry& file = thumbnail->key().file;
    FileCell* shown = cell(file.id);
    const TavrinFileEntry* current = entry(file.id);
    if (!shown || !shown->isDisplayed() || !current || *current != file || thumbnail->key().scale != scale_) {
        return;
    }
    shownThumbnails_.insert(file.id, thumbnail);
    placeholderWaits_.remove(file.id);
    configure(*shown, *current);
    retryLater(thumbnail);
    // The icon's size follows the picture, so iconFrame() may now answer differently, and this is
    // reported as a layout would be.
    if (handlers_.laidOut) {
        handlers_.laidOut();
    }
}

// Schedules one more try for a file that got just a system icon. retried_ limits this to once per
// key until finishRefresh() clears it, so a file that keeps answering with a system icon is not
// loaded endlessly. Archives, unavailable files and an inactive scene are left out.
void FilesGrid::retryLater(const ThumbnailPtr& thumbnail) {
    const TavrinFileEntry& file = thumbnail->key().file;
    const ThumbnailKey key = thumbnail->key();
    const bool archive = file.type.conforms(UTType::archive());
    if (thumbnail->usesSystemIcon() && file.isAvailable && !archive && marks_.sceneActive && !retried_.contains(key)) {
        retried_.insert(key);
        // Work that is no longer scheduled is dropped here, so the list does not grow with each
        // retry.
        std::erase_if(retries_, [](const ScheduledWork& work) { return !work.isScheduled(); });
        retries_.push_back(scheduler_.after(kRetryDelay, [this, key] {
            // The file may have changed or scrolled away during the delay, and then the retry is
            // pointless.
            const TavrinFileEntry* still = entry(key.file.id);
            if (still && *still == key.file && cell(key.file.id) && cell(key.file.id)->isDisplayed()) {
                load(*still, true);
            }
        }));
    }
}

void FilesGrid::finishRefresh() {
    pull_.finish();
    // Forgetting earlier retries gives the shown system icons a new chance after a refresh.
    // retryLater() only schedules, so shownThumbnails_ is not changed while the loop walks it.
    retried_.clear();
    for (const ThumbnailPtr& shown : shownThumbnails_) {
        retryLater(shown);
    }
    if (handlers_.pullChanged) {
        handlers_.pullChanged();
    }
}

void FilesGrid::scrollViewDidScroll(ui::collection::ScrollView& view) {
    // The progress is compared with its earlier value, so scrolling that does not move the pull
    // stays silent. A scroll that starts the refresh can raise both handlers, the progress first.
    const double before = pull_.progress();
    const bool started = pull_.scrolled(view);
    if (pull_.progress() != before && handlers_.pullChanged) {
        handlers_.pullChanged();
    }
    if (started && handlers_.pulledToRefresh) {
        handlers_.pulledToRefresh();
    }
}

void FilesGrid::willDisplay(CollectionView&, CollectionCell& each, const IndexPath& path) {
    const TavrinFileEntry::ID* id = dataSource_->itemIdentifier(path);
    const TavrinFileEntry* shown = id ? entry(*id) : nullptr;
    if (!shown) {
        return;
    }
    if (!thumbnail(*shown)) {
        load(*shown, false);
        const TavrinFileEntry::ID waiting = *id;
        // The placeholder waits for kPlaceholderDelay, so a thumbnail that loads sooner appears
        // without a flash of it. The id is copied, since the pointer into the data source may not
        // outlive this call.
        placeholderWaits_.insert(waiting, std::make_shared<ScheduledWork>(scheduler_.after(kPlaceholderDelay, [this, waiting] {
            placeholderElapsed_.insert(waiting);
            if (FileCell* shownCell = cell(waiting); shownCell && entry(waiting)) {
                configure(*shownCell, *entry(waiting));
            }
        })));
    }
    configure(static_cast<FileCell&>(each), *shown);
}

void FilesGrid::didEndDisplaying(CollectionView&, CollectionCell&, const IndexPath& path) {
    if (const TavrinFileEntry::ID* id = dataSource_->itemIdentifier(path)) {
        // Cancels the loads for this file at any scale or version. Erasing the entry at once lets
        // the cell load the same key again if it comes back. The cancelled task sees its token and
        // leaves the newer entry alone.
        for (auto running = loading_.begin(); running != loading_.end();) {
            if (running.key().file.id == *id) {
                running.value().cancel();
                running = loading_.erase(running);
            } else {
                ++running;
            }
        }
        shownThumbnails_.remove(*id);
        placeholderWaits_.remove(*id);
        placeholderElapsed_.remove(*id);
    }
}

// Laid out again (a new size, new insets, new entries): the newest row stays in view while followed.
void FilesGrid::didLayout(CollectionView&) {
    // Corrects the offset only when nothing else is moving the grid, so a finger, a glide or an
    // animation is not interrupted. Differences up to 0.5 are ignored, which keeps rounding from
    // setting the offset again after each layout.
    if (followsBottom_ && !view_->isTracking() && !view_->isDecelerating() && !view_->isScrollAnimating() &&
        std::abs(view_->contentOffset().y() - layout_->bottomOffset()) > 0.5) {
        view_->setContentOffset({0, layout_->bottomOffset()}, false);
    }
    if (handlers_.laidOut) {
        handlers_.laidOut();
    }
}

} // namespace tavrin::filestab
