#pragma once

#include "BurnRecovery.h"
#include "GalleryGridController.h"
#include "GalleryGridPlan.h"
#include "GalleryInsets.h"
#include "ReselectRefresh.h"
#include "TileLocations.h"
#include "photos/TavrinPhotos.h"

#include <QMarginsF>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

namespace tavrin::gallery {

// The Photos tab's model: the photo library it shows (made once the photo store has opened), its
// tile locations, its grid insets and the state the grid is built from; it hands the grid its inputs
// whenever any of that changes and owns the grid for as long as the tab shows one. Main thread only.
class GalleryView final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application")
    // GalleryGridPlan::Overlay: 0 nothing, 1 the loading indicator, 2 the empty library's note.
    Q_PROPERTY(int overlay READ overlay NOTIFY changed)
    Q_PROPERTY(QString loadingLabel READ loadingLabel CONSTANT)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
    // The grid takes touches and is read by assistive technologies only while it shows its cells.
    Q_PROPERTY(bool showsCells READ showsCells NOTIFY changed)
    // Assistive technologies read the grid, as the camera row, unless an open viewer covers it: a photo
    // lifted out of the viewer uncovers it.
    Q_PROPERTY(bool gridAccessible READ gridAccessible NOTIFY footerChanged)
    // The grid's collection view, for the collection view item; none before the library exists.
    Q_PROPERTY(QObject* gridView READ gridView NOTIFY gridChanged)
    // The scrub handle, in the grid item's coordinates, while the user scrubs.
    Q_PROPERTY(bool handleShown READ handleShown NOTIFY handleChanged)
    Q_PROPERTY(QRectF handleFrame READ handleFrame NOTIFY handleChanged)
    // The edge light the tiles refract by: the surface's ripple while the tab shows, else none.
    Q_PROPERTY(tavrin::surface::TavrinRippleState* ripple READ ripple WRITE setRipple NOTIFY rippleChanged)
    // The camera row (CameraRowLook), and its spinner while the tab chosen again refreshes.
    Q_PROPERTY(bool cameraEnabled READ cameraEnabled NOTIFY footerChanged)
    Q_PROPERTY(bool cameraTouchable READ cameraTouchable NOTIFY footerChanged)
    Q_PROPERTY(bool cameraAccessible READ cameraAccessible NOTIFY footerChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY footerChanged)
    Q_PROPERTY(QString refreshingLabel READ refreshingLabel CONSTANT)
    // The bottom target's prompt: its title for the lift, and whether the photo is held (not let go).
    Q_PROPERTY(QString burnPrompt READ burnPrompt NOTIFY footerChanged)
    Q_PROPERTY(bool burnHeld READ burnHeld NOTIFY footerChanged)
    // The recovery plume and toast after a burn.
    Q_PROPERTY(tavrin::gallery::BurnRecovery* recovery READ recovery CONSTANT)

public:
    // A hold on a tile: every sample, the photo, its picture, the tile's window frame at the start of
    // the hold and the gallery's rectangle.
    using HoldHandler = std::function<void(const HoldSample&, const photostore::AssetRef&, const QImage&,
                                           const QRectF& tile, const QRectF& bounds)>;
    using ThumbnailsFactory = std::function<std::unique_ptr<GridThumbnailLoader>(photos::TavrinPhotos&)>;

    struct Services {
        Scheduler& scheduler;
        animation::FrameClock& frames;
        // The photo store, null while it opens.
        std::function<photostore::PhotoStore*()> store;
        const AppContainer& container;
        // Makes the grid's thumbnail loader; none: NoGridThumbnails.
        ThumbnailsFactory thumbnails;
        // Speaks an announcement (the recovery toast's); none: nothing is spoken.
        std::function<void(const QString&)> announce;
    };

    explicit GalleryView(Services services, QObject* parent = nullptr);
    ~GalleryView() override;

    // The store may have opened, or the access changed: the library is made or refreshed (`force`: read
    // again even where nothing seems to have changed, as after the background).
    void refreshLibrary(bool force = false);
    // The tab's geometry: the surface's safe area, the gallery's rectangle in the window and the
    // display scale.
    void setGeometry(const QMarginsF& safeArea, const QRectF& bounds, double scale);
    // The same from QML: the tab's content insets, its rectangle in the window and the display scale.
    Q_INVOKABLE void place(double contentTop, double contentBottom, QRectF windowRect, double scale) {
        setGeometry(QMarginsF(0, contentTop, 0, contentBottom), windowRect, scale);
    }
    // What the lift, the burn and the camera intake write of the tab's state.
    // `animated`: the change comes with an animation, so the tiles it dims or brightens ease there.
    void setLift(std::optional<GalleryLift> lift, bool animated = false);
    void setReleasedTiles(QHash<QUuid, QString> released, bool animated = false);
    void setDeletingAssets(QSet<QString> assets);
    void setCaptureSlots(std::vector<GalleryCaptureSlot> slots);
    // A camera photo is being saved: the grid holds still and takes no taps or holds.
    void setSavingCapture(bool saving);
    // What the viewer writes: whether it is open, the photo it shows (whose tile stays hidden) and
    // whether it is closing.
    void setViewer(bool open, std::optional<QString> displayedAsset, bool dismissing = false);
    // The tab is the one shown, in an active scene; the motion setting.
    void setTabActive(bool active);
    void setReduceMotion(bool reduced) { recovery_.setReduceMotion(reduced); }
    // The root's reselect token of the tab.
    void reselect(const std::optional<QUuid>& token) { reselect_.reselect(token); }
    // The last burn's cue, for the recovery plume and toast.
    void setLastBurn(const std::optional<surface::TavrinRecoveryCue>& cue) { recovery_.setLastBurn(cue); }
    // The viewer opens over the grid: it stops scrolling and keeps its insets and width until the
    // viewer has closed and the live insets are back.
    void freezeForViewer();
    // The arrivals the tab lands and their landings: a destination tile stays hidden until its card fades.
    void setIncoming(std::vector<link::PreviewArrival> arrivals, QHash<QUuid, cards::PhotoLanding> landings);
    // Pulled-back cards fly home: the grid holds still.
    void setReturningCards(bool returning);
    surface::TavrinRippleState* ripple() const { return ripple_; }
    void setRipple(surface::TavrinRippleState* ripple);

    // Who hears holds; until the lift is built, they are logged.
    void setHoldHandler(HoldHandler handler) { hold_ = std::move(handler); }
    // Who hears a tap on a tile while a lift takes more photos, and the accessibility send of a tile.
    using StackHandler = std::function<void(const photostore::AssetRef&, const QImage&, const QRectF& tile)>;
    using SendHandler = std::function<void(const photostore::AssetRef&)>;
    void setStackHandlers(StackHandler addToStack, SendHandler send) {
        addToStack_ = std::move(addToStack);
        send_ = std::move(send);
    }

    // Who hears a tap on a tile: its position in the library list, the photo, its picture and window frame.
    using OpenHandler = std::function<void(std::size_t position, const photostore::AssetRef&, const QImage&,
                                           const QRectF& tile)>;
    void setOpenHandler(OpenHandler open) { open_ = std::move(open); }

    photos::TavrinPhotos* photos() const { return photos_.get(); }
    // The gallery's rectangle in the window, its safe area and the grid's insets.
    const QRectF& bounds() const { return bounds_; }
    const QMarginsF& safeArea() const { return safeArea_; }
    GridInsets gridInsets() const { return insets_.effective(safeArea_); }
    bool initialFrameReady() const { return initialFrameReady_; }
    double displayScale() const { return scale_; }
    TileLocations& tiles() { return tiles_; }
    // The grid, once the library exists.
    GalleryGridController* grid() const { return grid_.get(); }
    const GalleryGridPlan& plan() const { return plan_; }

    QObject* gridView() const { return grid_ ? &grid_->view() : nullptr; }
    bool handleShown() const { return handleFrame_.has_value(); }
    QRectF handleFrame() const { return handleFrame_.value_or(QRectF()); }
    int overlay() const { return int(plan_.overlay); }
    bool showsCells() const { return plan_.showsCells; }
    static QString loadingLabel() { return loadingPhotosLabel(); }
    static QString emptyText() { return emptyLibraryText(); }
    bool cameraEnabled() const { return footer_.camera.enabled; }
    bool cameraTouchable() const { return footer_.camera.touchable; }
    bool cameraAccessible() const { return footer_.camera.accessible; }
    bool gridAccessible() const { return footer_.camera.accessible; }
    bool refreshing() const { return reselect_.refreshing(); }
    static QString refreshingLabel() { return ReselectRefresh::label(); }
    QString burnPrompt() const { return footer_.burnPrompt; }
    bool burnHeld() const { return footer_.burnHeld; }
    BurnRecovery* recovery() { return &recovery_; }

Q_SIGNALS:
    void changed();
    void rippleChanged();
    // A new grid was made (or the last one went).
    void gridChanged();
    void handleChanged();
    void footerChanged();

private:
    // What the footer shows of the tab's state.
    struct Footer {
        CameraRowLook camera;
        QString burnPrompt;
        bool burnHeld = false;
        bool operator==(const Footer&) const = default;
    };

    void rebuild(bool animated = false);
    void followFooter();
    GalleryGridState state() const;
    GalleryGridInputs gridInputs();

    Services services_;
    std::unique_ptr<photos::TavrinPhotos> photos_;
    std::unique_ptr<GridThumbnailLoader> thumbnails_;
    TileLocations tiles_;
    GalleryInsets insets_;
    QMarginsF safeArea_;
    QRectF bounds_;
    double scale_ = 3;
    bool initialFrameReady_ = false;
    QSet<QString> deletingAssets_;
    std::optional<GalleryLift> lift_;
    QHash<QUuid, QString> releasedTiles_;
    std::vector<GalleryCaptureSlot> captureSlots_;
    bool viewerOpen_ = false;
    bool viewerDismissing_ = false;
    bool savingCapture_ = false;
    std::optional<QString> displayedAsset_;
    OpenHandler open_;
    std::vector<link::PreviewArrival> arrivals_;
    QHash<QUuid, cards::PhotoLanding> landings_;
    bool returningCards_ = false;
    QPointer<surface::TavrinRippleState> ripple_;
    GalleryGridPlan plan_;
    HoldHandler hold_;
    StackHandler addToStack_;
    SendHandler send_;
    std::optional<QRectF> handleFrame_;
    Footer footer_;
    BurnRecovery recovery_;
    ReselectRefresh reselect_;
    void placeHandle();
    // Last: it calls back into the view while it goes.
    std::unique_ptr<GalleryGridController> grid_;
};

} // namespace tavrin::gallery
