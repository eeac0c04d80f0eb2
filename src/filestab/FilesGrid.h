#pragma once

#include "FileCell.h"
#include "FileDragRules.h"
#include "FileGridCollectionLayout.h"
#include "files/TavrinFileEntry.h"
#include "files/thumbnails/TavrinFileThumbnail.h"
#include "platform/runtime/Async.h"
#include "platform/runtime/Lifetime.h"
#include "ui/collection/CollectionView.h"
#include "ui/collection/DiffableDataSource.h"
#include "ui/collection/PullToRefresh.h"
#include "ui/touches/PhotoTouches.h"
#include "ui/touches/StackPicks.h"
#include "ui/touches/StackScroll.h"

#include <QHash>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavrin::files {
class ThumbnailProvider;
}

namespace tavrin::filestab {

// The thumbnails as the grid reads them: the memory cache, and a load that always yields a thumbnail
// unless it was given up through `token` (a cell that left the screen).
class FileThumbnails {
public:
    virtual ~FileThumbnails() = default;
    virtual files::ThumbnailPtr cached(const files::ThumbnailKey& key) = 0;
    virtual Task<files::ThumbnailPtr> load(files::ThumbnailKey key, bool retrySystemIcon, CancellationToken token) = 0;
};

// The application's thumbnail provider, which outlives the grid.
class ProviderThumbnails final : public FileThumbnails {
public:
    explicit ProviderThumbnails(files::ThumbnailProvider& provider) : provider_(provider) {}
    files::ThumbnailPtr cached(const files::ThumbnailKey& key) override;
    Task<files::ThumbnailPtr> load(files::ThumbnailKey key, bool retrySystemIcon, CancellationToken token) override;

private:
    files::ThumbnailProvider& provider_;
};

// The Files grid on our collection view: the shown entries as cells in the bottom-anchored layout, each
// loading its own thumbnail while it is displayed and giving the load up when it leaves the screen (a
// type icon is tried again once, 2 s later), the blank
// page after 0.25 s without one, the press-and-hold and the taps of its cells, the files picked for the
// next lift by Ctrl-clicks, the scroll under a held stack (another finger's, or the wheel's), and the
// window frames of the drawn icons that the lift and the landings read. Main thread only.
class FilesGrid final : private ui::collection::CollectionViewDelegate {
public:
    static constexpr double kPlaceholderDelay = 0.25;
    static constexpr double kRetryDelay = 2.0;
    static constexpr double kDimmedOpacity = 0.32;

    // How the grid draws its cells: the files whose thumbnails are hidden (burning, landing, consumed by
    // a lift), those drawn dimmed (lifted or away with a send), and whether the scene is active.
    struct Marks {
        QSet<files::TavrinFileEntry::ID> hidden;
        QSet<files::TavrinFileEntry::ID> dimmed;
        bool sceneActive = true;
        friend bool operator==(const Marks&, const Marks&) = default;
    };

    struct Handlers {
        // Asked when a touch arrives (window point).
        std::function<bool(QPointF)> canHold;
        // Every sample of a hold; for the first, whether a lift started.
        std::function<bool(const touches::PhotoGestureEvent&)> hold;
        // A tap, and the accessibility send, on a cell: its entry and the picture it shows.
        std::function<void(const files::TavrinFileEntry&, const QImage&)> activate;
        std::function<void(const files::TavrinFileEntry&, const QImage&)> send;
        // The cells were laid out again (a scroll, a resize, new entries, a new picture).
        std::function<void()> laidOut;
        // The user pulled the grid down past its first row; the grid shows it refreshing until
        // finishRefresh().
        std::function<void()> pulledToRefresh;
        // The pull's progress or the refreshing changed.
        std::function<void()> pullChanged;
        // A file picked by a Ctrl-click joins the stack a hold just lifted: its entry and picture.
        std::function<void(const files::TavrinFileEntry&, const QImage&)> addPicked;
    };

    FilesGrid(Scheduler& scheduler, animation::FrameClock& frames, FileThumbnails& thumbnails, double captionHeight,
              double displayScale);
    ~FilesGrid() override;
    FilesGrid(const FilesGrid&) = delete;
    FilesGrid& operator=(const FilesGrid&) = delete;

    ui::collection::CollectionView& view() { return *view_; }
    const FileGridCollectionLayout& layout() const { return *layout_; }
    void setHandlers(Handlers handlers) { handlers_ = std::move(handlers); }
    // The shown entries, in order. With `animated`, cells that stay move to their new places over the
    // view's update animation, and `moved` runs once they are there (at once when the entries did not
    // change).
    void setEntries(std::vector<files::TavrinFileEntry> entries, bool animated = false,
                    std::function<void()> moved = {});
    const std::vector<files::TavrinFileEntry>& entries() const { return entries_; }
    // Redraws the cells on screen when the marks changed: a drag's every move sets them, so that costs
    // nothing while they stay.
    void setMarks(Marks marks);
    const Marks& marks() const { return marks_; }
    // The top and bottom insets of the scroll content (the safe area and the footer band).
    void setInsets(double top, double bottom);
    void setDisplayScale(double scale);
    // While cards fly back to their tiles the grid holds still.
    void setScrollable(bool scrollable);

    // A refresh the user pulled for is over: type icons shown may be tried once more.
    void finishRefresh();
    const ui::collection::PullToRefresh& pull() const { return pull_; }

    void scrollToBottom(bool animated);
    // Scrolls the cell of `id` onto the screen, its bottom at the visible bottom.
    void scrollTo(const files::TavrinFileEntry::ID& id);

    // The drawn icon of a displayed file, in window coordinates.
    std::optional<QRectF> iconFrame(const files::TavrinFileEntry::ID& id) const;
    // The grid's thumbnail of an entry whose key (entry and scale) is current; else the memory cache's.
    files::ThumbnailPtr thumbnail(const files::TavrinFileEntry& entry) const;
    // The displayed entry whose cell holds a window point.
    std::optional<files::TavrinFileEntry> entryAt(QPointF windowPoint) const;
    double displayScale() const { return scale_; }

private:
    void installGestures();
    ui::collection::CollectionCell& makeCell(ui::collection::CollectionView& view,
                                             const ui::collection::IndexPath& indexPath,
                                             const files::TavrinFileEntry::ID& id);
    void configure(FileCell& cell, const files::TavrinFileEntry& entry);
    void refreshVisible();
    void keepPicksShown();
    const files::TavrinFileEntry* entry(const files::TavrinFileEntry::ID& id) const;
    FileCell* cell(const files::TavrinFileEntry::ID& id) const;
    void load(const files::TavrinFileEntry& entry, bool retrySystemIcon);
    void stored(const files::ThumbnailPtr& thumbnail);
    // A type icon of an available file other than an archive is tried once more, 2 s later.
    void retryLater(const files::ThumbnailPtr& thumbnail);
    void primaryChanged(const touches::PhotoGestureEvent& event);
    void pick(QPointF windowPoint);
    void addPicksToStack();
    void scrollDraggedStack(gestures::GestureState state, double translationY);

    void willDisplay(ui::collection::CollectionView&, ui::collection::CollectionCell&,
                     const ui::collection::IndexPath&) override;
    void didEndDisplaying(ui::collection::CollectionView&, ui::collection::CollectionCell&,
                          const ui::collection::IndexPath&) override;
    void didLayout(ui::collection::CollectionView&) override;
    void scrollViewDidScroll(ui::collection::ScrollView&) override;
    void scrollViewWillBeginDragging(ui::collection::ScrollView&) override;
    void scrollViewDidEndDragging(ui::collection::ScrollView&, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(ui::collection::ScrollView&) override;
    bool atBottom() const;

    Scheduler& scheduler_;
    FileThumbnails& thumbnails_;
    double scale_;
    std::vector<files::TavrinFileEntry> entries_;
    // Where each shown entry is in `entries_`.
    QHash<files::TavrinFileEntry::ID, std::size_t> positions_;
    Marks marks_;
    Handlers handlers_;
    FileGridCollectionLayout* layout_ = nullptr;
    std::unique_ptr<ui::collection::CollectionView> view_;
    std::unique_ptr<ui::collection::DiffableDataSource<int, files::TavrinFileEntry::ID>> dataSource_;
    std::unique_ptr<touches::PhotoTouches::Coordinator> press_;
    // The pan's state before the hold that switched it off; set exactly while a hold is active.
    std::optional<bool> panBeforeHold_;
    touches::StackScroll stackScroll_;
    touches::StackPicks<files::TavrinFileEntry::ID> picks_{drag::kMaxFiles - 1};
    ScheduledWork addingPicks_;
    ui::collection::PullToRefresh pull_;
    // The grid keeps its newest row in view until the user scrolls away from it.
    bool followsBottom_ = true;
    QHash<files::TavrinFileEntry::ID, files::ThumbnailPtr> shownThumbnails_;
    // The loads running for displayed cells; a cell that ends displaying gives its load up.
    QHash<files::ThumbnailKey, CancellationSource> loading_;
    QSet<files::ThumbnailKey> retried_;
    QHash<files::TavrinFileEntry::ID, std::shared_ptr<ScheduledWork>> placeholderWaits_;
    QSet<files::TavrinFileEntry::ID> placeholderElapsed_;
    std::vector<ScheduledWork> retries_;
    Lifetime lifetime_;
};

} // namespace tavrin::filestab
