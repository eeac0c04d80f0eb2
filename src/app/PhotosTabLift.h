#pragma once

#include "GalleryLiftBinding.h"
#include "WorkspaceSurfaces.h"
#include "gallery/GalleryView.h"
#include "lift/LiftController.h"
#include "lift/LiftLayer.h"
#include "lift/LiftLink.h"
#include "lift/PhotosLiftLibrary.h"
#include "lift/WorkerPreviewEncoder.h"
#include "photos/PhotoSendLink.h"
#include "platform/runtime/SerialExecutor.h"
#include "viewer/StoreVideoItems.h"
#include "viewer/ViewerPager.h"
#include "viewer/ViewerPresentation.h"

#include <QObject>
#include <memory>

namespace tavrin::app {

class RootState;

// What the Photos tab's lift and viewer take from the application around them.
struct PhotosTabParts {
    Scheduler& scheduler;
    animation::FrameClock& frames;
    outgoing::PhoneOutgoingTransfer& outgoing;
    // The desktop's route: its link, the queue's view of the same link, its edge's controls.
    link::TavrinLink& desk;
    outgoing::OutgoingLink& deskQueue;
    std::function<surface::TavrinControls()> deskControls;
    // The other phone's route, when there is a phone-peer link; without, lifts aim at the desktop's only.
    link::TavrinLink* phone = nullptr;
    outgoing::OutgoingLink* phoneQueue = nullptr;
    std::function<surface::TavrinControls()> phoneControls;
    // Opens the phone pairing setup: a lift went toward the other phone while none is paired.
    std::function<void()> openPhoneSetup;
    lift::LiftHooks hooks;
    QString pairingCubeAssetID;
    // The root's fade of its chrome around the tab (opacity, seconds), and whether a photo is viewed.
    std::function<void(double opacity, double duration)> chrome;
    std::function<void(bool viewing)> viewingPhoto;
};

// The parts of the application's root: its links, queue, edges, cube pairing and announcements.
PhotosTabParts photosTabParts(RootState& root, WorkspaceSurfaces& surfaces, std::function<bool()> reduceMotion);

// The Photos tab's photo lift and photo viewer put together: the desktop's route (its link, queue link and left edge)
// and the other phone's (right edge), the tab's library and tiles, the root's cube pairing and
// announcements (all of them the parts), and the lifted layer the tab draws. The tab's holds and taps go to the lift; the lift's
// state goes back to the tab (what is lifted, which tiles are away, which are being deleted). A tapped tile
// opens the viewer, whose chrome fades the root's; a hold in the viewer lifts as one in the grid. It lives
// with the tab; nothing can be lifted before the tab's library has opened. Main thread.
class PhotosTabLift {
public:
    PhotosTabLift(PhotosTabParts parts, gallery::GalleryView& gallery, std::function<photostore::PhotoStore*()> store,
                  QSizeF window, std::function<bool()> reduceMotion, std::function<bool()> tabActive,
                  std::function<bool()> savingCapture, QString temporaryFolder);
    PhotosTabLift(const PhotosTabLift&) = delete;
    PhotosTabLift& operator=(const PhotosTabLift&) = delete;
    ~PhotosTabLift();

    lift::LiftController& controller() { return *controller_; }
    lift::LiftLayer& layer() { return *layer_; }
    viewer::ViewerPresentation& viewer() { return *viewer_; }
    viewer::ViewerPager& pager() { return *pager_; }

private:
    // The grid follows the viewer, and shows through it, taking the touches, while a photo lifted out
    // of it travels.
    void followViewer();

    std::function<void(bool)> viewingPhoto_;
    gallery::GalleryView& gallery_;
    GalleryLiftTiles tiles_;
    lift::PhotosLiftLibrary library_;
    lift::WorkerPreviewEncoder encoder_;
    lift::TavrinLiftLink macLink_;
    photos::TavrinPhotoSendLink macSend_;
    std::unique_ptr<lift::TavrinLiftLink> phoneLink_;
    std::unique_ptr<photos::TavrinPhotoSendLink> phoneSend_;
    std::unique_ptr<lift::LiftController> controller_;
    std::unique_ptr<lift::LiftLayer> layer_;
    std::unique_ptr<GalleryLiftBinding> binding_;
    SerialExecutor viewerDecoder_{"viewer-png-pages"};
    viewer::StoreVideoItems videos_;
    std::unique_ptr<viewer::ViewerPresentation> viewer_;
    std::unique_ptr<viewer::ViewerPager> pager_;
};

} // namespace tavrin::app
