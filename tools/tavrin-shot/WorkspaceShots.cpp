/*
 * Puts the application's models into a named state and turns them into a request to render the
 * main window. The scene functions write plain values into the models; request() then builds the
 * views over them, plays the pulls and cube states on the manual clock until they rest, and passes
 * the views to QML as named properties. A scene therefore has to run before request(), since the
 * views take several values when they are made. The request points into the models, so they have
 * to live until the picture is drawn.
 */
#include "WorkspaceShots.h"

#include "ShotSurface.h"
#include "app/CameraCover.h"
#include "app/CaptureIntake.h"
#include "app/WorkspaceSurfaces.h"
#include "app/cube/CubeArtwork.h"
#include "link/connection/LinkProblem.h"

namespace tavrin::shot {

// Members are built in the order they are declared here, and tabs takes device, so device has to
// stay above it. The cube screens get lambdas that reach mac and phone; standing below them, the
// cubes are destroyed first.
struct WorkspaceModels::Views {
    // The flags are read once, here: a change to cubePresented, phonePairingOpen or menuOpen after
    // this does not reach the tabs, the footer or the badge.
    Views(WorkspaceModels& models, ui::Environment& environment)
        : device(models.profile), photoAccess(models.photos, models.opener, app::photoSettingsHint(QStringLiteral("~/.local/share/tavrin-vask"))),
          tabs(models.tabs, device, environment, models.scheduler, models.frames), badge(models.peers, environment, models.scheduler, models.frames, {}),
          footer(models.tabs, models.notices, models.setup, *models.outgoing),
          mac(models.scheduler, models.frames, QRectF(QPointF(), models.profile.windowSize), false),
          phone(models.scheduler, models.frames, QRectF(QPointF(), models.profile.windowSize), true),
          camera(models.cameraRequest, models.opener) {
        tabs.setPairingShown(models.cubePresented, models.phonePairingOpen);
        footer.setPairingShown(models.cubePresented || models.phonePairingOpen);
        app::StatusControlInputs inputs;
        inputs.cubePresented = models.cubePresented;
        inputs.phonePairingOpen = models.phonePairingOpen;
        inputs.selection = models.tabs.selection();
        badge.setInputs(inputs);
        if (models.menuOpen) {
            badge.dismissAlert(); // the alert is modal: the menu opened once it was answered
        }
    }

    ui::DeviceProfile device;
    app::PhotoAccessModel photoAccess;
    app::TabsView tabs;
    app::BadgeView badge;
    app::FooterView footer;
    ShotSurface mac;
    ShotSurface phone;
    // Followed once, here: the shot keeps the cover as it was when the state was set up.
    app::CameraCover camera;
    // The pairing cube screen, when the state shows it.
    std::unique_ptr<cube::PairingCubeScreen> cube;
    std::unique_ptr<PhoneCubeModels> phoneCube;
    // The shot takes no photos: no store, no drafts folder.
    app::CaptureIntake captures{[] { return nullptr; }, QString()};
};

WorkspaceModels::WorkspaceModels() = default;
// The body runs while all members are still alive. After it, views goes first, as the last member
// declared, and so before the models it was built over.
WorkspaceModels::~WorkspaceModels() {
    // A cube still held keeps the edges' hold and fade tasks asleep on this clock: it lets go, and the
    // clock runs on until they have ended.
    if (views && views->cube) {
        views->cube->setPresented(false);
        scheduler.advance(2.0);
    }
}

// A second call replaces views and leaves the pointers in an earlier request dangling, so render
// one request before asking for the next.
ui::ShotRequest WorkspaceModels::request(ui::Environment& environment, double scale) {
    dark.mirror(environment, ui::Environment::ColorScheme::Dark);
    views = std::make_unique<Views>(*this, environment);
    // The surfaces keep their light below the header as the window's do, following its measured height.
    const auto followHeader = [this] {
        // The header's bottom edge is the top inset plus the measured header height, and both
        // surfaces get the same value.
        const app::SurfaceInputs inputs = app::surfaceInputs(tabs, views->tabs.pairingCovers(),
                                                             views->tabs.topInset() + views->tabs.headerHeight());
        views->mac.model().setHeaderBottom(inputs.headerBottom);
        views->phone.model().setHeaderBottom(inputs.headerBottom);
    };
    // ShotPhotos::request() drops its callback, so no answer arrives and the status stays the one
    // the scene set.
    if (sentToSettings) {
        views->photoAccess.requestAccess();
    }
    // The tabs view is both sender and context, so the connection ends with it and followHeader
    // cannot run on views that are gone.
    QObject::connect(&views->tabs, &app::TabsView::changed, &views->tabs, followHeader);
    // The signal tells of later changes; this call sets the height the header has already.
    followHeader();
    if (macPulled) {
        // The pull is tracked to the boundary and not let go, so the surface is still held there
        // when the picture is taken.
        const surface::TavrinControls controls = views->mac.model().controls();
        controls.track(controls.sideDropBoundaryX);
        scheduler.advance(1.0); // the pull's spring settles
    }
    if (cubeState) {
        // The lambda below outlives this block. Capturing this reference binds it to the Views
        // object on the heap, not to a local variable.
        Views& shown = *views;
        views->cube = std::make_unique<cube::PairingCubeScreen>(cube::PairingCubeScreen::Services{
            scheduler, frames, cubeRoot,
            [&shown](preview::PairingCubeSide side) {
                return side == preview::PairingCubeSide::Mac ? shown.mac.model().controls() : shown.phone.model().controls();
            },
            [] { return false; }, app::kCubeArtwork, preview::PairingCubeFlight::kArtworkAspect});
        prepareCubeScreen(*views->cube, scheduler, cubeRoot, profile.windowSize, *cubeState);
    }
    // One set of phone cube models serves both the pairing view and the failure alert. With a
    // failure alone the screen is made and refreshed, but prepare() is not called.
    if (phoneCubeState || phonePairingFailure) {
        Views& shown = *views;
        views->phoneCube = std::make_unique<PhoneCubeModels>(environment, profile.windowSize,
                                                             [&shown] { return shown.phone.model().controls(); });
        // The failure has to be in place before the refresh, or the screen would be refreshed
        // without it.
        views->phoneCube->failure = phonePairingFailure;
        views->phoneCube->screen.refresh();
    }
    if (phoneCubeState) {
        views->phoneCube->prepare(*phoneCubeState);
        scheduler.advance(1.0); // the edge's pull settles
    }
    // The properties hold plain pointers and own nothing. pairingCube and phoneCube are passed
    // even when the state shows no cube, then as a null QObject pointer, so the names are there
    // for QML in every state.
    ui::ShotRequest request{QStringLiteral("tavrin.app"),
            QStringLiteral("Main"),
            {{QStringLiteral("device"), QVariant::fromValue(&views->device)},
             {QStringLiteral("environment"), QVariant::fromValue(&environment)},
             {QStringLiteral("darkEnvironment"), QVariant::fromValue(&dark)},
             {QStringLiteral("photoAccess"), QVariant::fromValue(&views->photoAccess)},
             {QStringLiteral("tabs"), QVariant::fromValue(&views->tabs)},
             {QStringLiteral("badge"), QVariant::fromValue(&views->badge)},
             {QStringLiteral("footer"), QVariant::fromValue(&views->footer)},
             {QStringLiteral("macSurface"), QVariant::fromValue(&views->mac.view())},
             {QStringLiteral("phoneSurface"), QVariant::fromValue(&views->phone.view())},
             {QStringLiteral("camera"), QVariant::fromValue(&views->camera)},
             {QStringLiteral("captures"), QVariant::fromValue(&views->captures)},
             {QStringLiteral("deletionPrompt"), QVariant::fromValue<QObject*>(&deletionPrompt)},
             {QStringLiteral("badgeMenuOpen"), menuOpen},
             {QStringLiteral("pairingCube"), QVariant::fromValue<QObject*>(views->cube.get())},
             {QStringLiteral("phoneCube"),
              QVariant::fromValue<QObject*>(views->phoneCube ? &views->phoneCube->screen : nullptr)}},
            profile.windowSize.toSize(),
            scale,
            {}};
    // The tab's content is made only when the photo status is known and grants access. Under a
    // denied status the factory is not called, even if a scene set one.
    if (tabContent && photos.status_ && photostore::grantsAccess(*photos.status_)) {
        request.properties.insert(tabContent(tabs.selection(), environment, scale));
    }
    return request;
}

// Writes the status that ShotPhotos reports. Without this call it is Authorized, so scenes of the
// workspace need not set it.
void WorkspaceScenes::photoAccess(WorkspaceModels& models, photostore::AuthorizationStatus status) {
    models.photos.status_ = status;
}

// The selected tab and the visible section are set together so that they agree. The selection also
// goes to the badge's inputs and decides which content request() asks for.
void WorkspaceScenes::tab(WorkspaceModels& models, app::Section section) {
    models.tabs.selectTab(section);
    models.tabs.setVisibleSection(section);
}

// Only the desktop is connected here; the phone is disconnected, so the badge gets one peer of
// each kind.
void WorkspaceScenes::pairedAndConnected(WorkspaceModels& models) {
    models.peers.macPeer = {link::Status::Connected, true, QStringLiteral("Studio desk"), false};
    models.peers.phonePeer = {link::Status::Disconnected, true, QStringLiteral("Ana phone"), false};
}

// Both peers carry the same problem text, taken from the link's own wording so that the picture
// shows what the application would say.
void WorkspaceScenes::withoutDiscovery(WorkspaceModels& models) {
    const QString problem = link::problemText(link::LinkProblem::DiscoveryNotRunning);
    models.peers.macPeer = {link::Status::Disconnected, true, QStringLiteral("Studio desk"), false, problem};
    models.peers.phonePeer = {link::Status::Disconnected, true, QStringLiteral("Ana phone"), false, problem};
}

// The status has to be set before the request. In the other order the camera would still report
// its default, authorized, as it does in cameraCover().
void WorkspaceScenes::cameraRefused(WorkspaceModels& models) {
    models.camera.status = camera::CameraAuthorization::denied;
    models.cameraRequest.requestCamera();
}

// The callback ignores the answer, so nothing is deleted whatever the prompt reports.
void WorkspaceScenes::burnConfirmation(WorkspaceModels& models) {
    models.deletionPrompt.ask(3, 0, [](bool) {});
}

// Relies on ShotCamera's defaults, a camera that is authorized and available.
void WorkspaceScenes::cameraCover(WorkspaceModels& models) {
    models.cameraRequest.requestCamera();
}

} // namespace tavrin::shot
