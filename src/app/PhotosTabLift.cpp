/*
 * Builds the Photos tab's lift and viewer from the parts the root supplies and wires them to the
 * grid. photosTabParts() gathers links, queues and callbacks; the constructor turns them into two
 * routes, a lift controller, its layer and gallery binding, then the viewer and its pager. Taps on
 * tiles open the viewer, and holds inside the viewer go to the same controller that lifts from the
 * grid. Each change of the viewer then flows back to the root and to the grid through
 * followViewer().
 */
#include "PhotosTabLift.h"

#include "app/cube/RootCube.h"
#include "app/models/PhonePeer.h"
#include "app/models/RootState.h"

namespace tavrin::app {

// The callbacks capture the root and the surfaces by reference, so both must outlive whatever
// keeps these parts.
PhotosTabParts photosTabParts(RootState& root, WorkspaceSurfaces& surfaces, std::function<bool()> reduceMotion) {
    PhotosTabParts parts{root.scheduler(), surfaces.frames(), root.outgoing(), root.link(), root.outgoingLink(),
                         [&surfaces] { return surfaces.macModel().controls(); }};
    // The phone's fields are filled only when both the peer and its outgoing link exist. Otherwise
    // they stay null or empty, and the constructor below falls back to the desktop's route.
    if (auto* peer = root.phone(); peer && root.phoneOutgoingLink()) {
        parts.phone = &peer->link();
        parts.phoneQueue = root.phoneOutgoingLink();
        parts.phoneControls = [&surfaces] { return surfaces.phoneModel().controls(); };
        parts.openPhoneSetup = [&root] { root.openPhoneSetup(); };
    }
    parts.hooks.announce = [&root](const QString& text) { root.announce(text); };
    parts.hooks.connectWithCube = [&root](preview::PairingCubeSide side, const link::TavrinFilePreview::Pose& pose,
                                          double pull, std::optional<preview::PairingCubeDragSource> source) {
        return root.cube().flows().connectWithCube(side, pose, pull, std::move(source));
    };
    parts.hooks.trackPairingPreview = [&root](std::optional<preview::PairingCubeSide> side, double pull,
                                              std::optional<link::TavrinFilePreview::Pose> pose) {
        root.cube().flows().trackPairingCubePreview(side, pull, pose);
    };
    parts.pairingCubeAssetID = root.settings().pairingCubeAssetID();
    parts.chrome = [&root, reduceMotion = std::move(reduceMotion)](double opacity, double duration) {
        // An empty reduceMotion counts as motion allowed, since calling an empty std::function
        // would throw.
        root.tabs().updatePhotoChrome(opacity, duration, reduceMotion && reduceMotion());
    };
    parts.viewingPhoto = [&root](bool viewing) { root.tabs().setViewingPhoto(viewing); };
    return parts;
}

PhotosTabLift::PhotosTabLift(PhotosTabParts parts, gallery::GalleryView& gallery,
                             std::function<photostore::PhotoStore*()> store, QSizeF window,
                             std::function<bool()> reduceMotion, std::function<bool()> tabActive,
                             std::function<bool()> savingCapture, QString temporaryFolder)
    : viewingPhoto_(std::move(parts.viewingPhoto)), gallery_(gallery), tiles_(gallery.tiles(), QRectF(QPointF(0, 0), window)),
      library_([&gallery] { return gallery.photos(); }, store),
      macLink_(parts.desk), macSend_(parts.desk), videos_(store, std::move(temporaryFolder)) {
    lift::LiftRoute mac{&macLink_, &parts.deskQueue, &macSend_, std::move(parts.deskControls), {}};
    // Starts as a copy of the desktop's route, so without a phone link both routes lead to the
    // desktop. It is copied before `mac` is handed on and replaced whole when the phone's link and
    // queue are there.
    lift::LiftRoute phone = mac;
    if (parts.phone && parts.phoneQueue) {
        phoneLink_ = std::make_unique<lift::TavrinLiftLink>(*parts.phone);
        phoneSend_ = std::make_unique<photos::TavrinPhotoSendLink>(*parts.phone);
        phone = {phoneLink_.get(), parts.phoneQueue, phoneSend_.get(), std::move(parts.phoneControls),
                 std::move(parts.openPhoneSetup)};
    }
    // The order from here on matters: the layer, the binding and the viewer take the controller,
    // and the pager takes the viewer, so each must exist before the next is made. The members are
    // declared in the same order, so they are destroyed in reverse, users first.
    controller_ = std::make_unique<lift::LiftController>(lift::LiftController::Environment{
        parts.scheduler, library_, tiles_, parts.outgoing, encoder_, mac, phone, std::move(parts.hooks),
        parts.pairingCubeAssetID, QImage(QStringLiteral(":/tavrin/app/Tavrin Cube.png")), reduceMotion,
        [] { return 34.0; }, std::move(tabActive)});
    // The window size is captured by value because the layer keeps the function after the
    // constructor's parameter is gone.
    layer_ = std::make_unique<lift::LiftLayer>(*controller_, parts.frames,
                                               [window] { return QRectF(QPointF(0, 0), window); });
    binding_ = std::make_unique<GalleryLiftBinding>(gallery_, *controller_);

    viewer_ = std::make_unique<viewer::ViewerPresentation>(viewer::ViewerPresentation::Environment{
        parts.scheduler, parts.frames, *controller_, tiles_, library_,
        [&gallery] { return gallery.photos() ? gallery.photos()->assets() : photos::PhotoAssets(); },
        std::move(parts.chrome), reduceMotion, std::move(savingCapture), [&gallery] { gallery.freezeForViewer(); },
        &videos_});
    // A hold on a viewed photo is passed to the controller with the gallery's bounds.
    pager_ = std::make_unique<viewer::ViewerPager>(viewer::ViewerPager::Services{
        parts.scheduler, parts.frames, *viewer_, store, viewerDecoder_,
        [this](const touches::PhotoGestureEvent& event, const photostore::AssetRef& asset, const QImage& image,
               const QRectF& photo) {
            controller_->handleHold({event.state, event.location}, asset, image, photo, gallery_.bounds());
        },
        [this](const photostore::AssetRef& asset) { controller_->send(asset); }});
    gallery_.setOpenHandler([this](std::size_t position, const photostore::AssetRef& asset, const QImage& image,
                                   const QRectF& tile) {
        // A tap opens nothing before the library has opened or while a lift exists, so the viewer
        // does not come up over a travelling photo.
        if (gallery_.photos() && !controller_->lift()) {
            viewer_->openViewer(gallery_.photos()->assets(), position, asset, image, tile);
        }
    });
    // With the viewer as context object, the connection ends when the viewer is destroyed. The
    // root hears whether a photo is viewed before the grid is updated.
    QObject::connect(viewer_.get(), &viewer::ViewerPresentation::changed, viewer_.get(), [this] {
        if (viewingPhoto_) {
            viewingPhoto_(viewer_->isOpen());
        }
        followViewer();
    });
}

// The handler captures this object, while the gallery is only referenced and lives on, so it must
// be cleared here or a later tap would call into a destroyed object.
PhotosTabLift::~PhotosTabLift() { gallery_.setOpenHandler({}); }

// Gives the grid the viewer's state, with the shown photo's identifier or none, then works out
// from the viewer and the lift whether the grid shows through.
void PhotosTabLift::followViewer() {
    const auto& shown = viewer_->displayedAsset();
    gallery_.setViewer(viewer_->isOpen(), shown ? std::optional(shown->localIdentifier) : std::nullopt,
                       viewer_->isDismissing());
    // The viewer also tells every change of the lift.
    viewer_->setGridRevealed(
        gallery::revealsGridForLift(viewer_->isOpen(), gallerySummary(controller_->lift()), viewer_->isDismissing()));
}

} // namespace tavrin::app
