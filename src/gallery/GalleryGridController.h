#pragma once

#include "BottomAlignedGridLayout.h"
#include "GalleryCell.h"
#include "GalleryGridInputs.h"
#include "GridItems.h"
#include "GridScrolling.h"
#include "GridThumbnailLoader.h"
#include "TileLocations.h"
#include "lift/Lift.h"
#include "ui/collection/CollectionView.h"
#include "ui/collection/DiffableDataSource.h"
#include "ui/touches/StackPicks.h"
#include "ui/touches/StackScroll.h"

#include <QSize>
#include <functional>
#include <memory>
#include <optional>

namespace tavrin::gallery {

// The recent-photo cache as the grid uses it (the photo library's, in the application).
struct RecentThumbnails {
    std::function<std::optional<QImage>(const photostore::Asset&, int pixels)> cached;
    std::function<bool(const photostore::Asset&, int pixels)> needs;
    std::function<void(QImage, const photostore::Asset&, int pixels)> keep;
};

// The Photos grid: turns the tab's inputs into an item list on its collection view, configures the
// tiles, keeps the newest row in view while the user stays at the newest end, tells the tab when the
// first frame of a freshly loaded library is ready, reports deleted photos once their tiles are gone,
// and owns the grid's hold, the one-finger scroll while adding to a drag (the wheel's, on the desktop),
// the photos picked for the next drag by Ctrl-clicks, the scroll-indicator scrub,
// the thumbnail requests of displayed and prefetched tiles and the warm-up of the rows around the
// viewport. Main thread only.
class GalleryGridController final : private ui::collection::CollectionViewDelegate,
                                    private ui::collection::CollectionPrefetchDataSource {
public:
    // Within this much of the bottom offset the user counts as at the newest end.
    static constexpr double followSlack = 10;
    static constexpr double initialFrameTimeout = 1.2;
    static constexpr double dimmedOpacity = 0.32;

    GalleryGridController(Scheduler& scheduler, animation::FrameClock& frames, GridThumbnailLoader& thumbnails,
                          RecentThumbnails recent, TileLocations& tiles, GalleryGridInputs inputs);
    ~GalleryGridController() override;
    GalleryGridController(const GalleryGridController&) = delete;
    GalleryGridController& operator=(const GalleryGridController&) = delete;

    ui::collection::CollectionView& view() { return *view_; }
    const BottomAlignedGridLayout& gridLayout() const { return *layout_; }
    const GalleryGridInputs& inputs() const { return source_; }

    // The tab's new inputs; `animating` when the change should animate.
    void update(GalleryGridInputs inputs, bool animating);
    // The edge light moved: only which tiles on screen it reaches can change, so only that is asked.
    void setRipple(const surface::PhoneTavrinRipple& ripple);
    // Who frees the library lists the grid lets go of, which a long library's are slow to; none: here.
    void setListRelease(std::function<void(photos::PhotoAssets)> release) {
        releaseList_ = std::move(release);
    }

    // Tiles on screen, in index order.
    std::vector<GalleryCell*> visibleTiles() const;
    photostore::AssetRef asset(const QString& item) const { return items_.asset(item); }
    bool followsNewest() const { return followsNewest_; }
    bool initialFramePrepared() const { return didPrepareInitialFrame_; }
    double bottomOffset() const;
    void requestNewest(bool animated);
    void stopScroll();
    std::optional<QRectF> settledFrame(const QString& assetID) const;
    // The first tile showing the asset, none for placeholders.
    GalleryCell* tile(const QString& assetID) const;

    // The hold: its gate (a point in content coordinates) and every sample.
    bool canHold(QPointF contentPoint) const;
    void handleHold(const HoldSample& sample);
    // How long a press at the right edge waits before it scrubs.
    static constexpr double scrubPressDuration = 0.095;

    // The scrub along the right edge; `viewY` is the finger's height within the visible area.
    bool scrubMayStart(QPointF contentPoint) const;
    void scrub(gestures::GestureState state, double viewY);
    bool scrubbing() const { return scrub_.active(); }
    // Where the scrub handle is drawn (content coordinates) while a scrub runs.
    std::optional<QRectF> scrollHandleFrame() const;
    // Told after every scroll and at the start and end of a scrub, for whoever draws the handle.
    void setScrollObserver(std::function<void()> observer) { scrollObserver_ = std::move(observer); }
    // The one-finger pan while adding to a drag; `translationY` from where it went down.
    void scrollWhileDragging(gestures::GestureState state, double translationY);

private:
    void installGestures();
    GalleryCell* cellAt(QPointF windowPoint) const;
    void applySnapshotIfNeeded();
    void apply(const GridItems::Update& update);
    void finishApply(bool follow, bool slotAdded);
    ui::collection::CollectionCell& makeCell(ui::collection::CollectionView& view,
                                             const ui::collection::IndexPath& indexPath, const QString& item);
    void refresh(GalleryCell& cell, bool visible);
    void refreshVisible();
    // The edge light reaches the cell where it lies in the window.
    bool isRefracted(const GalleryCell& cell) const;
    void setOpacity(GalleryCell& cell, double opacity, bool animating);
    bool tap(GalleryCell& cell);
    void pick(GalleryCell& cell);
    void addPicksToDrag();
    bool sendAction(GalleryCell& cell);
    bool takesTouches(const GalleryCell& cell) const;
    void finishDeletedAssets();

    bool canFollowBottom() const;
    bool isFollowingBottom() const { return followsNewest_ && canFollowBottom(); }
    void scrollToBottom(bool animated);
    void anchorInitialSnapshot();
    void updateInsets();
    void release(photos::PhotoAssets list);
    GridScroll scrollState() const;

    bool canRevealInitialFrame() const;
    void checkInitialFrame();
    void finishInitialFrame();
    bool isReady(const photostore::AssetRef& asset) const;
    int targetPixels() const { return thumbnails_.target().width(); }
    std::optional<QImage> preparedOrCached(const photostore::Asset& asset) const;

    void warmNearby();
    void loadVisible();
    void delivered(const photostore::AssetRef& asset, const QImage& image);

    // The view's callbacks.
    void scrollViewDidScroll(ui::collection::ScrollView&) override;
    void scrollViewWillEndDragging(ui::collection::ScrollView&, QPointF velocity, QPointF& target) override;
    void scrollViewDidEndScrollingAnimation(ui::collection::ScrollView&) override;
    bool scrollViewShouldScrollToTop(ui::collection::ScrollView&) override;
    void willDisplay(ui::collection::CollectionView&, ui::collection::CollectionCell&,
                     const ui::collection::IndexPath&) override;
    void didEndDisplaying(ui::collection::CollectionView&, ui::collection::CollectionCell&,
                          const ui::collection::IndexPath&) override;
    void didLayout(ui::collection::CollectionView&) override;
    void prefetchItems(ui::collection::CollectionView&, const std::vector<ui::collection::IndexPath>&) override;
    void cancelPrefetching(ui::collection::CollectionView&, const std::vector<ui::collection::IndexPath>&) override;

    struct HeldTile {
        photostore::AssetRef asset;
        QImage image;
        QRectF frame;
    };

    Scheduler& scheduler_;
    GridThumbnailLoader& thumbnails_;
    RecentThumbnails recent_;
    TileLocations& tiles_;
    GalleryGridInputs source_;
    std::function<void(photos::PhotoAssets)> releaseList_;
    BottomAlignedGridLayout* layout_ = nullptr;
    std::unique_ptr<ui::collection::CollectionView> view_;
    std::unique_ptr<ui::collection::DiffableDataSource<int, QString>> dataSource_;
    GridItems items_;

    // The view's gesture set owns them.
    // The shared press-and-hold, reporting to handleHold().
    std::unique_ptr<touches::PhotoTouches::Coordinator> primaryHold_;
    gestures::LongPressRecognizer* scrubPress_ = nullptr;
    gestures::PanRecognizer* stackScroll_ = nullptr;

    std::optional<HeldTile> activeDrag_;
    touches::StackScroll stackScrollOffset_;
    // Asset identifiers, for the next drag.
    touches::StackPicks<QString> picks_{lift::Lift::kMaxPhotos - 1};
    ScheduledWork addingPicks_;
    IndicatorScrub scrub_;
    bool applyingSnapshot_ = false;
    bool needsBottom_ = true;
    bool anchoringInitialSnapshot_ = false;
    bool followsNewest_ = true;
    QSizeF laidOutViewport_;
    std::optional<int> lastWarmRow_;
    ScheduledWork warming_;
    ScheduledWork initialFrameTimeout_;
    bool didPrepareInitialFrame_ = false;
    // Calls into the tab made from inside an update run on a later turn; dropped with the controller.
    std::vector<ScheduledWork> deferred_;
    std::function<void()> scrollObserver_;
    void scrolled() {
        if (scrollObserver_) {
            scrollObserver_();
        }
    }
    void defer(std::function<void()> work);
};

} // namespace tavrin::gallery
