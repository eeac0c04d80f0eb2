#pragma once

#include "BadgeView.h"
#include "CameraCover.h"
#include "CaptureIntake.h"
#include "GalleryCaptureTiles.h"
#include "PhotoDeletionPrompt.h"
#include "FooterView.h"
#include "PhotoAccessModel.h"
#include "TabsView.h"
#include "PhotosTabCards.h"
#include "PhotosTabLift.h"
#include "PhotosTabTasks.h"
#include "FilesTabCards.h"
#include "FilesTabScreen.h"
#include "WorkspaceSurfaces.h"
#include "gallery/GalleryView.h"
#include "clipboardtab/ClipboardBoard.h"
#include "clipboardtab/ui/ClipboardTabView.h"
#include "app/cube/RootCubeScreen.h"
#include "cube/ui/PairingCubeScreen.h"
#include "demo/ui/PixelTransferDemoScreen.h"
#include "cube/ui/PhonePeerCubeScreen.h"
#include "preview/PairingCubeFlightDrawing.h"
#include "platform/runtime/SerialExecutor.h"
#include "ui/DeviceProfile.h"
#include "ui/Environment.h"

namespace tavrin::photostore {
class PhotoStore;
}
namespace tavrin::urls {
class UrlOpener;
}
namespace tavrin::files {
class TavrinFileLibrary;
}

namespace tavrin::app {

class RootState;

// Where the camera's photos go: the photo store they are saved into (null while it opens) and the
// application support folder that keeps their drafts until the library holds them.
struct CapturePlace {
    std::function<photostore::PhotoStore*()> store;
    QString supportFolder;
};

// What the window's screens run on besides the root.
struct WindowServices {
    PhotoAuthorization& photos;
    urls::UrlOpener& urlOpener;
    haptics::HapticDevice& haptics;
    CapturePlace captures;
    // The general pasteboard the Clipboard tab pastes from.
    pasteboard::Pasteboard& pasteboard;
    // The application's folders, where the photo library keeps its recent-photo cache; none: the Photos
    // tab shows no library.
    const AppContainer* container = nullptr;
    // The photo library's confirmation before a deletion, shown by the workspace; none: not shown.
    PhotoDeletionPrompt* deletionPrompt = nullptr;
    // What the photo access screen says once a request while access is denied leads to the settings.
    QString photoSettingsHint;
    // The file library the Files tab shows (with the application's folders); none: the tab shows none.
    files::TavrinFileLibrary* fileLibrary = nullptr;
    // Whether the program was started to show the pixel-transfer demonstration, which then plays its
    // scripted gesture.
    demo::DemoLaunch demoLaunch;
    // The picker the Files tab's Choose File brings up and the opener of the files it does not preview
    // (the window's own, over its session bus); without them the tab shows none.
    ui::DocumentChooser* documentChooser = nullptr;
    urls::FileOpener* fileOpener = nullptr;
    // What keeps each link from connecting, which the badge says; none: it says nothing of it.
    LinkBadgePeers::Problems linkProblems;
};

// The screens' own models over the root: the photo access, the tabs with the header and the tab bar,
// the connection badge, the footer's chip, notice and toast, the two edge surfaces, the camera's cover
// and alert, the Photos tab's intake of camera photos, the window's environment with the appearance
// the user chose, and that of the parts that are always dark. The root follows the window's
// reduce-motion setting. Main thread only.
class WindowModels {
public:
    WindowModels(RootState& root, const ui::DeviceProfile& device, ui::Environment& environment,
                 WindowServices services);
    WindowModels(const WindowModels&) = delete;
    WindowModels& operator=(const WindowModels&) = delete;

    // The photo library's permission may have changed: on each scene phase and once the library opened.
    void refreshPhotoAccess();

    PhotoAccessModel& photoAccess() { return photoAccess_; }
    TabsView& tabs() { return tabsView_; }
    BadgeView& badge() { return badge_; }
    FooterView& footer() { return footer_; }
    WorkspaceSurfaces& surfaces() { return surfaces_; }
    CameraCover& camera() { return camera_; }
    CaptureIntake& captures() { return captures_; }
    // The Photos tab's model; null without the application's folders.
    gallery::GalleryView* gallery() { return gallery_.get(); }
    clipboardtab::ClipboardTabView& clipboard() { return clipboardView_; }
    // The Photos tab's lifted layer (a lift::LiftLayer); null without the tab's model.
    QObject* photoLift() { return lift_ ? &lift_->layer() : nullptr; }
    QObject* photoViewer() { return lift_ ? &lift_->viewer() : nullptr; }
    QObject* viewerPager() { return lift_ ? &lift_->pager() : nullptr; }
    PhotosTabLift* photosLift() { return lift_.get(); }
    // The Photos tab's transfer cards (a PhotosTabCards); null without the tab's model.
    QObject* photoCards() { return cards_.get(); }
    cube::PairingCubeScreen& pairingCube() { return cubeScreen_; }
    demo::PixelTransferDemoScreen& pixelTransferDemo() { return demo_; }
    // A cube on its way in from a peer, drawn over the workspace until its tab takes it on.
    preview::PairingCubeFlightDrawing& flyingCube() { return flyingCube_; }
    // The cube passed between two phones.
    cube::PhonePeerCubeScreen& phoneCube() { return *phoneCube_; }
    QObject* photoLiftController() { return lift_ ? &lift_->controller() : nullptr; }
    // The Files tab's model (a filestab::FilesScreen); null without the file library.
    QObject* filesScreen() { return files_ ? &files_->screen() : nullptr; }
    PhotoDeletionPrompt* deletionPrompt() const { return deletionPrompt_; }
    ui::Environment& themedEnvironment() { return themed_; }
    ui::Environment& darkEnvironment() { return dark_; }

private:
    void followRoot();
    void followCubeLinks(ui::Environment& environment);
    void landArrivals();
    void followFilesTab();
    void followDragFooter();
    void takeCapture();
    void makePhoneCube(ui::Environment& environment);
    std::optional<cube::PhonePeerCube::Inputs> phoneCubeInputs();

    RootState& root_;
    ui::Environment& environment_;
    ui::Environment themed_;
    ui::Environment dark_;
    PhotoAccessModel photoAccess_;
    LinkBadgePeers peers_;
    // The window's frame clock: the chrome and both surfaces move on it.
    animation::FrameClock frames_;
    TabsView tabsView_;
    BadgeView badge_;
    FooterView footer_;
    WorkspaceSurfaces surfaces_;
    CameraCover camera_;
    CaptureIntake captures_;
    std::unique_ptr<gallery::GalleryView> gallery_;
    // The Clipboard tab over the desktop link, its edge and the pasteboard.
    clipboardtab::TavrinBoardLink clipboardLink_;
    SerialExecutor clipboardWorker_{"clipboard-tab"};
    clipboardtab::ClipboardBoard clipboardBoard_;
    clipboardtab::ClipboardTabView clipboardView_;
    // The pairing cube screen over the root's cube flows and the two edges.
    RootCubeScreen cubeRoot_;
    cube::PairingCubeScreen cubeScreen_;
    // The pixel-transfer demonstration, presented over everything while the root asks for it.
    demo::PixelTransferDemoScreen demo_;
    preview::PairingCubeFlightDrawing flyingCube_;
    // The cube passed between two phones, over the phone pairing model and the phone edge.
    std::unique_ptr<cube::PhoneCubePairing> phoneCubePairing_;
    std::unique_ptr<cube::PhonePeerCubeScreen> phoneCube_;
    // After the gallery: it hands the gallery its holds and taps.
    std::unique_ptr<PhotosTabLift> lift_;
    // After the lift: pulled-back cards fly into the tiles it keeps.
    std::unique_ptr<PhotosTabCards> cards_;
    // After the cards: the tab's hooks reach the lift, the viewer and the landings.
    std::unique_ptr<PhotosTabTasks> photosTasks_;
    std::unique_ptr<GalleryCaptureTiles> captureTiles_;
    std::unique_ptr<FilesTabScreen> files_;
    // After the tab: its cards fly into the cells it keeps.
    std::unique_ptr<FilesTabCards> fileCards_;
    PhotoDeletionPrompt* deletionPrompt_ = nullptr;
    // The context of this window's connections to the root and its link: last, so that they end first.
    QObject following_;
};


} // namespace tavrin::app
