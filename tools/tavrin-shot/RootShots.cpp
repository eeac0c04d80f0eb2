/*
 * Lists the pictures the tool can take and turns a chosen one into a render request. `namedShots`
 * builds the list once; an entry pairs a screen and a state with a function that puts a
 * `ShotModels` into that state. That function has to run before `requestFor`, which picks the
 * model to render by the screen's name and relies on objects that several of these functions
 * create. The models own what a request points to, so they have to outlive the render. The
 * environment, the ripple and the edge are shared through them by more than one screen.
 */
#include "RootShots.h"

#include "app/cube/CubeFlowState.h"
#include "app/models/WorkspaceLayout.h"

namespace tavrin::shot {

namespace {

using link::Status;
using photostore::AuthorizationStatus;
using ui::Environment;
using app::Section;

// Changes only the environment. The Files tab's own shots go by `files.scene.dark` instead, and
// `tabContent` copies the environment's scheme into that flag when the tab is shown inside the
// window.
void dark(ShotModels& models) {
    models.environment.setColorScheme(Environment::ColorScheme::Dark);
}

// Hands the edge and surface scenes the unrounded size; `requestFor` rounds the same size for the
// picture.
QSizeF surfaceSize(const ShotModels& models) {
    return models.device.profile().windowSize;
}

// The footer controls, each on its own at the width of a footer.
ui::ShotRequest footerRequest(const QString& state, ShotModels& models, double scale) {
    QVariantMap properties{{QStringLiteral("environment"), QVariant::fromValue(&models.environment)}};
    const QString module = QStringLiteral("tavrin.surface");
    // The height of 64 is the toast's; the other controls are 44 high and take only the width from
    // here, except the unburn button, which brings its own 150 as well.
    const QSize size(300, 64);
    if (state == QLatin1String("unburn")) {
        properties.insert(QStringLiteral("progress"), 0.6);
        properties.insert(QStringLiteral("seconds"), 3);
        return {module, QStringLiteral("TavrinUnburnButton"), properties, QSize(150, 44), scale};
    }
    // A prefix is compared so that `toast-dark` lands here: the scheme was already set on the
    // environment by the shot's function and needs nothing more.
    if (state.startsWith(QLatin1String("toast"))) {
        properties.insert(QStringLiteral("message"), QStringLiteral("The file couldn’t be opened."));
        properties.insert(QStringLiteral("bottomInset"), 10);
        return {module, QStringLiteral("TavrinFooterToast"), properties, size, scale};
    }
    if (state == QLatin1String("camera")) {
        return {module, QStringLiteral("TavrinCameraButton"), properties, QSize(size.width(), 44), scale};
    }
    // What is left is `action`, `action-large-text` and `busy`, and only `busy` turns importing
    // on. The larger text comes from the environment, so that state needs no branch.
    properties.insert(QStringLiteral("importing"), state == QLatin1String("busy"));
    return {module, QStringLiteral("TavrinChooseFileButton"), properties, QSize(size.width(), 44), scale};
}

// A cube the desktop sent back, flying in from the left edge to its parking spot: a moment into its
// flight ("flight") or once parked ("parked").
ui::ShotRequest cubeRequest(const QString& state, QSizeF size, double scale) {
    app::PairingCubeFlight flight;
    // The centre starts on the left edge itself, so the cube begins half outside the window. In a
    // window 852 high it starts 383.4 down.
    flight.releaseCenter = QPointF(0, size.height() * 0.45);
    flight.parkingCenter = app::cubeParkingSpot(QRectF(QPointF(0, 0), size));
    flight.width = app::kCubePoseWidth;
    flight.releaseAngle = 8;
    // The time goes straight to `sample`, without a clock. Any state but `flight` gets the whole
    // duration, which shows the end of the path.
    const double time = state == QLatin1String("flight") ? 0.18 : app::PairingCubeFlight::kDuration;
    const auto sample = flight.sample(time, false);
    return {QStringLiteral("tavrin.app"),
            QStringLiteral("FlyingPairingCube"),
            {{QStringLiteral("center"), sample.center},
             {QStringLiteral("cubeWidth"), sample.size.width()},
             {QStringLiteral("angle"), sample.angle}},
            size.toSize(),
            scale};
}

// The shown tab's own model for the window, made as that tab's shots make it: the Photos tab's ten
// photos, the Files tab's files, the Clipboard tab's text card.
QVariantMap tabContent(ShotModels& models, Section shown, ui::Environment& environment, double scale) {
    // Each case returns one entry under the property name the window uses for that tab. The model
    // it points to still belongs to `models`.
    switch (shown) {
    case Section::Photos:
        // A complete request is made just to take the gallery out of it; making it is what builds
        // the library and lays the grid out. Its own size and module are dropped.
        return {{QStringLiteral("gallery"), models.gallery.request(environment, scale).properties.value(QStringLiteral("gallery"))}};
    case Section::Files:
        // Has to come before the request, so that the files are made in the scheme of the window
        // around them.
        models.files.scene.dark = environment.dark();
        // The same model is called `screen` in the Files shots and `filesScreen` in the window,
        // hence the two names.
        return {{QStringLiteral("filesScreen"), models.files.request(environment, scale).properties.value(QStringLiteral("screen"))}};
    case Section::Clipboard:
        // Replaces the previous clipboard models, so a view returned by an earlier call is gone
        // once this one runs.
        models.clipboard = std::make_unique<ClipboardModels>(environment);
        ClipboardScenes::prepare(*models.clipboard, QStringLiteral("text"));
        return {{QStringLiteral("clipboard"), QVariant::fromValue(&models.clipboard->view)}};
    }
    return {};
}

// The window on the Files tab with the file of this name, from the Files shots' library, open in the
// tab's preview.
void filePreview(ShotModels& models, const QString& name) {
    // Choosing the tab is part of the setup: only for the Files section does `tabContent` ask the
    // Files models, and with them the previewed name, for anything.
    WorkspaceScenes::tab(models.workspace, Section::Files);
    models.files.scene.previewed = name;
}

// Lights the desktop edge's ripple over the whole window for the Photos, Files or Clipboard tab.
void lightTabs(ShotModels& models, bool bottom, int photos = 0) {
    // The rectangle is the whole window from its origin, so the ripple's coordinates are the
    // window's. The state stays in `models.ripple`; the gallery gets a pointer to it here, while
    // Files and Clipboard receive it in `requestFor`.
    models.ripple.publish(shotRipple(QRectF(QPointF(0, 0), models.device.profile().windowSize), bottom));
    models.gallery.scene.ripple = &models.ripple;
    // Zero means leave the scene's count alone, so a caller cannot ask for an empty library this
    // way. The gallery shots pass 60; the others do not render the gallery and pass nothing.
    if (photos > 0) {
        models.gallery.scene.photos = photos;
    }
}

} // namespace

// The Clipboard tab in each of its states, light and dark.
void addClipboardShots(std::vector<NamedShot>& shots) {
    // Eighteen states in two schemes and the two rippling shots below make 38 entries for this
    // screen.
    const QString states[] = {QStringLiteral("empty"), QStringLiteral("text"), QStringLiteral("link"),
                              QStringLiteral("image"), QStringLiteral("document"), QStringLiteral("dragging"),
                              QStringLiteral("reveal-start"), QStringLiteral("reveal"),
                              QStringLiteral("reveal-bleed"), QStringLiteral("reveal-image"), QStringLiteral("status"),
                              QStringLiteral("pulled"), QStringLiteral("copying"), QStringLiteral("error"),
                              QStringLiteral("update"), QStringLiteral("text-material"),
                              QStringLiteral("image-material"), QStringLiteral("status-material")};
    for (const QString& state : states) {
        for (const bool isDark : {false, true}) {
            // Only the entry's name gets the `-dark` suffix; `prepare` is given the plain state.
            // Both values are captured by copy because the function runs after the loop has ended.
            shots.push_back({QStringLiteral("clipboard"), isDark ? state + QStringLiteral("-dark") : state,
                             [state, isDark](ShotModels& models) {
                                 if (isDark) {
                                     dark(models);
                                 }
                                 // Kept in `models` rather than in the function, since
                                 // `requestFor` reads it after the function has returned.
                                 models.clipboard = std::make_unique<ClipboardModels>(models.environment);
                                 ClipboardScenes::prepare(*models.clipboard, state);
                             }});
        }
    }
    // The ruled paper bending with the desktop edge's light.
    for (const bool isDark : {false, true}) {
        shots.push_back({QStringLiteral("clipboard"), isDark ? QStringLiteral("rippling-dark") : QStringLiteral("rippling"),
                         [isDark](ShotModels& models) {
                             if (isDark) {
                                 dark(models);
                             }
                             models.clipboard = std::make_unique<ClipboardModels>(models.environment);
                             ClipboardScenes::prepare(*models.clipboard, QStringLiteral("text"));
                             // Publishing the ripple is all the page needs here: `requestFor` sees
                             // that it is lit and hands it to the view.
                             lightTabs(models, false);
                         }});
    }
}

// The transfer cards in each state: on their own (light, as the Files tab will show them) and over
// the Photos tab, which is always dark.
void addCardsShots(std::vector<NamedShot>& shots) {
    for (const QString& state : {QStringLiteral("queue"), QStringLiteral("departure"), QStringLiteral("arrival"),
                                QStringLiteral("landing"), QStringLiteral("retraction")}) {
        // The braced list and its strings last only as long as the loop, so the function takes its
        // own copy of the state.
        shots.push_back({QStringLiteral("cards"), state, [state](ShotModels& models) {
                             // With no grid to ask, the tile frames are computed: position 0
                             // starts at 263, position 1 at 133 and position 2 at 3, each 127 wide
                             // with gaps of 3. Position 3 would start at -127, just outside the
                             // left edge.
                             models.cards = std::make_unique<CardsScene>(
                                 QRectF(0, 0, 393, 852), 34,
                                 [](int position) { return std::optional(QRectF(263 - 130 * position, 600, 127, 127)); });
                             models.cards->prepare(state);
                         }});
        shots.push_back({QStringLiteral("gallery"), QStringLiteral("cards-") + state, [state](ShotModels& models) {
                             models.gallery.scene.photos = 12;
                             // Stored now and called while the gallery's request lays out its
                             // grid, so the cards get the grid's real bounds and tile frames.
                             // `models` is held by reference because the cards made here must
                             // still be there for the render.
                             models.gallery.scene.cards = [&models, state](QRectF bounds, auto tile) -> QObject* {
                                 models.cards = std::make_unique<CardsScene>(bounds, 100, tile);
                                 models.cards->prepare(state);
                                 // The gallery gets a bare pointer; `models.cards` keeps
                                 // ownership.
                                 return models.cards.get();
                             };
                         }});
    }
}

// The share tool's sheet in each of its states, light and dark.
void addShareSheetShots(std::vector<NamedShot>& shots) {
    // The states come from the scene itself, so a state added there gets its light and dark
    // entries without a change here.
    for (const QString& state : ShareScene::states()) {
        for (const bool isDark : {false, true}) {
            shots.push_back({QStringLiteral("share-sheet"), isDark ? state + QStringLiteral("-dark") : state,
                             [state, isDark](ShotModels& models) {
                                 if (isDark) {
                                     dark(models);
                                 }
                                 models.share = std::make_unique<ShareScene>(models.environment);
                                 // `prepare` can fail to reach a state. That is only logged, so
                                 // the picture is still made and shows whatever the share got to.
                                 if (!models.share->prepare(state)) {
                                     qWarning("tavrin-shot: the share did not reach the state %s", qPrintable(state));
                                 }
                             }});
        }
    }
}

// The pixel-transfer demonstration in each of its states; it is always dark.
void addPixelTransferDemoShots(std::vector<NamedShot>& shots) {
    for (const QString& state : DemoModels::states()) {
        shots.push_back({QStringLiteral("demo"), state, [state](ShotModels& models) {
                             // No `-dark` twin is added, and the scheme is set before the models
                             // are made, which take the same environment.
                             dark(models);
                             models.demo = std::make_unique<DemoModels>(models.environment,
                                                                        models.device.profile().windowSize);
                             models.demo->prepare(state);
                         }});
    }
}

// The pairing cube screen in each of its states, light and dark.
void addPairingCubeShots(std::vector<NamedShot>& shots) {
    for (const QString& state : CubeModels::states()) {
        for (const bool isDark : {false, true}) {
            shots.push_back({QStringLiteral("pairing-cube"), isDark ? state + QStringLiteral("-dark") : state,
                             [state, isDark](ShotModels& models) {
                                 if (isDark) {
                                     dark(models);
                                 }
                                 // The models get the unrounded window size, and `prepare` has to
                                 // run before `requestFor`, which only asks them for the finished
                                 // request.
                                 models.cube = std::make_unique<CubeModels>(models.environment,
                                                                            models.device.profile().windowSize);
                                 models.cube->prepare(state);
                             }});
        }
    }
}

// The cube passed between two phones, on the giving and the receiving phone.
void addPhoneCubeShots(std::vector<NamedShot>& shots) {
    for (const QString& state : PhoneCubeModels::states()) {
        shots.push_back({QStringLiteral("phone-cube"), state, [state](ShotModels& models) {
                             // No controls are passed, so the cube falls back to callbacks that do
                             // nothing and no edge is lit. These shots have no dark twin and keep
                             // the environment's scheme as it is.
                             models.phoneCube = std::make_unique<PhoneCubeModels>(models.environment,
                                                                                  models.device.profile().windowSize);
                             models.phoneCube->prepare(state);
                         }});
    }
}

// Callers get a reference to one list that lives until the program ends, so entries may be held by
// pointer or reference.
const std::vector<NamedShot>& namedShots() {
    // The lambda is called on the spot: the list can be filled step by step and still end up
    // const. A function's static is initialised once, even when several threads arrive together.
    static const std::vector<NamedShot> all = [] {
    std::vector<NamedShot> shots{
        // The Photos tab: ten photos as the layout's table places them; sixty; the recent cache's
        // pictures standing in for thumbnails not loaded; an empty library; hidden, dimmed and
        // deleting tiles with a camera placeholder; a scrub through six hundred; a held photo with three
        // more tapped onto its stack by a second finger.
        {QStringLiteral("files"), QStringLiteral("grid"), [](ShotModels&) {}},
        {QStringLiteral("files"), QStringLiteral("grid-dark"), [](ShotModels& models) { models.files.scene.dark = true; }},
        {QStringLiteral("files"), QStringLiteral("empty"), [](ShotModels& models) { models.files.scene.files = 0; }},
        {QStringLiteral("files"), QStringLiteral("empty-dark"),
         [](ShotModels& models) {
             models.files.scene.files = 0;
             models.files.scene.dark = true;
         }},
        {QStringLiteral("files"), QStringLiteral("lifted"), [](ShotModels& models) { models.files.scene.lifted = 2; }},
        {QStringLiteral("files"), QStringLiteral("picked"), [](ShotModels& models) { models.files.scene.picked = 2; }},
        {QStringLiteral("files"), QStringLiteral("cube-return"),
         [](ShotModels& models) { models.files.scene.cubeReturning = true; }},
        {QStringLiteral("files"), QStringLiteral("lifted-dark"),
         [](ShotModels& models) {
             models.files.scene.lifted = 2;
             models.files.scene.dark = true;
         }},
        {QStringLiteral("files"), QStringLiteral("burned"), [](ShotModels& models) { models.files.scene.burned = 2; }},
        {QStringLiteral("files"), QStringLiteral("burned-dark"),
         [](ShotModels& models) {
             models.files.scene.burned = 2;
             models.files.scene.dark = true;
         }},
        {QStringLiteral("gallery"), QStringLiteral("fetched"), [](ShotModels&) {}},
        {QStringLiteral("gallery"), QStringLiteral("many"), [](ShotModels& models) { models.gallery.scene.photos = 60; }},
        {QStringLiteral("gallery"), QStringLiteral("cached"),
         [](ShotModels& models) {
             models.gallery.scene.photos = 12;
             // Of 12 photos only positions 9, 10 and 11 get a cached picture; positions 0 to 8
             // draw none.
             models.gallery.scene.thumbnails = false;
             models.gallery.scene.cachedNewest = 3;
         }},
        {QStringLiteral("gallery"), QStringLiteral("empty"), [](ShotModels& models) { models.gallery.scene.photos = 0; }},
        {QStringLiteral("gallery"), QStringLiteral("held-stack"),
         [](ShotModels& models) {
             models.gallery.scene.photos = 12;
             // With 12 photos the held one is position 11, so the tapped ones have to lie between
             // 0 and 10.
             models.gallery.scene.stackedByTaps = {10, 7, 3};
         }},
        {QStringLiteral("gallery"), QStringLiteral("picked"),
         [](ShotModels& models) {
             models.gallery.scene.photos = 12;
             // The same positions as in `held-stack`, but no photo is held, so the newest one at
             // position 11 stays out of it.
             models.gallery.scene.pickedByCtrlClicks = {10, 7, 3};
         }},
        {QStringLiteral("gallery"), QStringLiteral("tiles"),
         [](ShotModels& models) {
             auto& scene = models.gallery.scene;
             // With 8 photos, positions 7, 6 and 5 are the three newest, so the marked tiles
             // follow one another next to the placeholder, and each shows one state alone.
             scene.photos = 8;
             scene.burning = {7};
             scene.released = {6};
             scene.deleting = {5};
             scene.capturePlaceholder = true;
         }},
        // Half a second after a burn: the recovery plume rising above the footer, and the toast.
        {QStringLiteral("gallery"), QStringLiteral("recovery"),
         [](ShotModels& models) {
             models.gallery.scene.photos = 11;
             // Counted from the burn. Any value, zero included, means that a burn took place; only
             // an empty optional means none.
             models.gallery.scene.burnedAgo = 0.5;
         }},
        {QStringLiteral("gallery"), QStringLiteral("scrub"),
         [](ShotModels& models) {
             models.gallery.scene.photos = 600;
             // A height in the view, not the number of a photo. Six hundred photos make the grid
             // far taller than the window, so there is something to scrub through.
             models.gallery.scene.scrubTo = 400;
         }},
        // The light of the desktop's edge at full strength: the tiles and cells within its reach seen
        // through its ripple, from the side edge and from the bottom one.
        {QStringLiteral("gallery"), QStringLiteral("rippling"), [](ShotModels& models) { lightTabs(models, false, 60); }},
        {QStringLiteral("gallery"), QStringLiteral("rippling-bottom"),
         [](ShotModels& models) { lightTabs(models, true, 60); }},
        {QStringLiteral("files"), QStringLiteral("rippling"), [](ShotModels& models) { lightTabs(models, false); }},
        {QStringLiteral("files"), QStringLiteral("rippling-dark"),
         [](ShotModels& models) {
             lightTabs(models, false);
             // These shots are not made through `tabContent`, so the Files scene's own flag
             // carries the scheme.
             models.files.scene.dark = true;
         }},
        {QStringLiteral("files"), QStringLiteral("rippling-bottom"), [](ShotModels& models) { lightTabs(models, true); }},
        {QStringLiteral("gallery"), QStringLiteral("light-window"),
         [](ShotModels& models) { models.environment.setColorScheme(Environment::ColorScheme::Light); }},
        {QStringLiteral("window"), QStringLiteral("connected"),
         [](ShotModels& models) { WorkspaceScenes::pairedAndConnected(models.workspace); }},
        {QStringLiteral("access"), QStringLiteral("not-determined"),
         [](ShotModels& models) { WorkspaceScenes::photoAccess(models.workspace, AuthorizationStatus::NotDetermined); }},
        {QStringLiteral("access"), QStringLiteral("denied-settings"),
         [](ShotModels& models) {
             WorkspaceScenes::photoAccess(models.workspace, AuthorizationStatus::Denied);
             models.workspace.sentToSettings = true;
         }},
        {QStringLiteral("access"), QStringLiteral("restricted"),
         [](ShotModels& models) { WorkspaceScenes::photoAccess(models.workspace, AuthorizationStatus::Restricted); }},
        {QStringLiteral("access"), QStringLiteral("large-text"),
         [](ShotModels& models) {
             WorkspaceScenes::photoAccess(models.workspace, AuthorizationStatus::Denied);
             models.environment.setTextSize(Environment::TextSize::Accessibility3);
         }},
        {QStringLiteral("workspace"), QStringLiteral("photos"), [](ShotModels&) {}},
        {QStringLiteral("workspace"), QStringLiteral("files"),
         [](ShotModels& models) { WorkspaceScenes::tab(models.workspace, Section::Files); }},
        {QStringLiteral("workspace"), QStringLiteral("files-dark"),
         [](ShotModels& models) {
             WorkspaceScenes::tab(models.workspace, Section::Files);
             dark(models);
         }},
        {QStringLiteral("workspace"), QStringLiteral("clipboard"),
         [](ShotModels& models) { WorkspaceScenes::tab(models.workspace, Section::Clipboard); }},
        {QStringLiteral("workspace"), QStringLiteral("clipboard-dark"),
         [](ShotModels& models) {
             WorkspaceScenes::tab(models.workspace, Section::Clipboard);
             // May come after the tab is chosen: the tab's content is made later, during the
             // request, and reads the scheme then.
             dark(models);
         }},
        {QStringLiteral("workspace"), QStringLiteral("files-release-notice"),
         [](ShotModels& models) {
             WorkspaceScenes::tab(models.workspace, Section::Files);
             models.workspace.tabs.setDropReady(true, false);
             models.workspace.notices.showPhotoFallbackNotice(QStringLiteral("IMG_0042.HEIC"), true);
         }},
        {QStringLiteral("workspace"), QStringLiteral("files-storage-notice"),
         [](ShotModels& models) {
             WorkspaceScenes::tab(models.workspace, Section::Files);
             // The notice is built from a failure value, so its wording is not spelled out here.
             models.workspace.notices.showFileNotice(
                 link::FileReception::interrupted(link::StorageFailure::LibraryInUse));
         }},
        {QStringLiteral("workspace"), QStringLiteral("files-pulled"),
         [](ShotModels& models) {
             WorkspaceScenes::tab(models.workspace, Section::Files);
             models.workspace.macPulled = true;
         }},
        {QStringLiteral("workspace"), QStringLiteral("files-system-18"),
         [](ShotModels& models) {
             WorkspaceScenes::tab(models.workspace, Section::Files);
             // Changes the workspace's profile only; window sizes in this code still come from
             // `models.device`.
             models.workspace.profile.systemVersion = 18;
         }},
        {QStringLiteral("workspace"), QStringLiteral("photos-system-18"),
         [](ShotModels& models) { models.workspace.profile.systemVersion = 18; }},
        {QStringLiteral("workspace"), QStringLiteral("camera-alert"),
         [](ShotModels& models) { WorkspaceScenes::cameraRefused(models.workspace); }},
        {QStringLiteral("workspace"), QStringLiteral("burn-confirmation"),
         [](ShotModels& models) { WorkspaceScenes::burnConfirmation(models.workspace); }},
        // A tapped file's preview over the whole window, in both schemes.
        {QStringLiteral("workspace"), QStringLiteral("files-preview-image"),
         [](ShotModels& models) { filePreview(models, QStringLiteral("Harbour.png")); }},
        {QStringLiteral("workspace"), QStringLiteral("files-preview-image-dark"),
         [](ShotModels& models) {
             filePreview(models, QStringLiteral("Harbour.png"));
             dark(models);
         }},
        {QStringLiteral("workspace"), QStringLiteral("files-preview-pdf"),
         [](ShotModels& models) { filePreview(models, QStringLiteral("Quarterly plan.pdf")); }},
        {QStringLiteral("workspace"), QStringLiteral("files-preview-text-dark"),
         [](ShotModels& models) {
             filePreview(models, QStringLiteral("Recipe.md"));
             dark(models);
         }},
        {QStringLiteral("workspace"), QStringLiteral("files-preview-video"),
         [](ShotModels& models) { filePreview(models, QStringLiteral("Ferry.mp4")); }},
        {QStringLiteral("workspace"), QStringLiteral("files-preview-video-dark"),
         [](ShotModels& models) {
             filePreview(models, QStringLiteral("Ferry.mp4"));
             dark(models);
         }},
        {QStringLiteral("workspace"), QStringLiteral("camera-cover"),
         [](ShotModels& models) { WorkspaceScenes::cameraCover(models.workspace); }},
        {QStringLiteral("workspace"), QStringLiteral("cube"),
         [](ShotModels& models) {
             models.workspace.cubePresented = true;
             models.workspace.cubeState = QStringLiteral("rest");
         }},
        {QStringLiteral("workspace"), QStringLiteral("cube-pulled-mac"),
         [](ShotModels& models) {
             models.workspace.cubePresented = true;
             models.workspace.cubeState = QStringLiteral("pulled-mac");
         }},
        {QStringLiteral("workspace"), QStringLiteral("cube-pulled-phone"),
         [](ShotModels& models) {
             models.workspace.cubePresented = true;
             models.workspace.cubeState = QStringLiteral("pulled-phone");
         }},
        {QStringLiteral("workspace"), QStringLiteral("phone-pairing"),
         [](ShotModels& models) {
             models.workspace.phonePairingOpen = true;
             // The name is one of `PhoneCubeModels::states()`, the same that the `phone-cube`
             // shots go through.
             models.workspace.phoneCubeState = QStringLiteral("parked");
         }},
        {QStringLiteral("workspace"), QStringLiteral("phone-pairing-grip-sending"),
         [](ShotModels& models) {
             models.workspace.phonePairingOpen = true;
             models.workspace.phoneCubeState = QStringLiteral("grip-sending");
         }},
        {QStringLiteral("workspace"), QStringLiteral("phone-pairing-grip-receiving"),
         [](ShotModels& models) {
             models.workspace.phonePairingOpen = true;
             models.workspace.phoneCubeState = QStringLiteral("grip-receiving");
         }},
        // The exchange with another phone broke off: its failure in the alert, the cube screen back.
        {QStringLiteral("workspace"), QStringLiteral("phone-pairing-failure"),
         [](ShotModels& models) {
             // The exchange is over, so `phonePairingOpen` stays untouched and the ordinary cube
             // screen is presented instead.
             models.workspace.cubePresented = true;
             models.workspace.cubeState = QStringLiteral("rest");
             models.workspace.phonePairingFailure = QStringLiteral("Couldn’t connect. Try again.");
         }},
        {QStringLiteral("workspace"), QStringLiteral("badge-menu"),
         [](ShotModels& models) {
             WorkspaceScenes::tab(models.workspace, Section::Files);
             WorkspaceScenes::pairedAndConnected(models.workspace);
             models.workspace.menuOpen = true;
         }},
        {QStringLiteral("workspace"), QStringLiteral("badge-menu-photos"),
         [](ShotModels& models) {
             // No tab is chosen, so the workspace keeps the tab it starts with, the same as in the
             // `photos` shot.
             WorkspaceScenes::pairedAndConnected(models.workspace);
             models.workspace.menuOpen = true;
         }},
        {QStringLiteral("workspace"), QStringLiteral("badge-menu-no-discovery"),
         [](ShotModels& models) {
             WorkspaceScenes::tab(models.workspace, Section::Files);
             WorkspaceScenes::withoutDiscovery(models.workspace);
             // Opening the menu is the only difference from `link-problem-alert` below, which
             // shares the rest of the setup.
             models.workspace.menuOpen = true;
         }},
        {QStringLiteral("workspace"), QStringLiteral("link-problem-alert"),
         [](ShotModels& models) {
             WorkspaceScenes::tab(models.workspace, Section::Files);
             WorkspaceScenes::withoutDiscovery(models.workspace);
         }},
        {QStringLiteral("workspace"), QStringLiteral("badge-menu-unpaired"),
         [](ShotModels& models) {
             WorkspaceScenes::tab(models.workspace, Section::Clipboard);
             models.workspace.menuOpen = true;
         }},
        {QStringLiteral("glyph"), QStringLiteral("unpaired"), [](ShotModels&) {}},
        {QStringLiteral("glyph"), QStringLiteral("searching"), [](ShotModels&) {}},
        {QStringLiteral("glyph"), QStringLiteral("mac-connected"), [](ShotModels&) {}},
        {QStringLiteral("glyph"), QStringLiteral("both-connected"), [](ShotModels&) {}},
        {QStringLiteral("footer"), QStringLiteral("action"), [](ShotModels&) {}},
        {QStringLiteral("footer"), QStringLiteral("action-large-text"),
         [](ShotModels& models) { models.environment.setTextSize(Environment::TextSize::Accessibility3); }},
        {QStringLiteral("footer"), QStringLiteral("busy"), [](ShotModels&) {}},
        {QStringLiteral("footer"), QStringLiteral("camera"), [](ShotModels&) {}},
        {QStringLiteral("footer"), QStringLiteral("unburn"), [](ShotModels&) {}},
        {QStringLiteral("footer"), QStringLiteral("toast-dark"),
         [](ShotModels& models) { models.environment.setColorScheme(Environment::ColorScheme::Dark); }},
        {QStringLiteral("edge"), QStringLiteral("idle"),
         [](ShotModels& models) { EdgeScenes::idle(models.edge.sideLight, models.edge.bottomLight); }},
        {QStringLiteral("edge"), QStringLiteral("pulled-left"),
         [](ShotModels& models) { EdgeScenes::pulledLeft(models.edge.sideLight, surfaceSize(models), 0.75F); }},
        {QStringLiteral("edge"), QStringLiteral("receipt"),
         [](ShotModels& models) { EdgeScenes::receipt(models.edge.sideLight, surfaceSize(models)); }},
        {QStringLiteral("edge"), QStringLiteral("burn-prompt"),
         [](ShotModels& models) { EdgeScenes::burnPrompt(models.edge.bottomLight, surfaceSize(models)); }},
        {QStringLiteral("edge"), QStringLiteral("recovery-plume"),
         [](ShotModels& models) { EdgeScenes::recoveryPlume(models.edge, surfaceSize(models), 0.6); }},
        {QStringLiteral("surface"), QStringLiteral("idle"),
         [](ShotModels& models) { SurfaceScenes::idle(models.edge, surfaceSize(models)); }},
        {QStringLiteral("surface"), QStringLiteral("pulled-left"),
         [](ShotModels& models) { SurfaceScenes::pulled(models.edge, surfaceSize(models), false); }},
        {QStringLiteral("surface"), QStringLiteral("pulled-right"),
         [](ShotModels& models) { SurfaceScenes::pulled(models.edge, surfaceSize(models), true); }},
        {QStringLiteral("cube"), QStringLiteral("flight"), [](ShotModels&) {}},
        {QStringLiteral("cube"), QStringLiteral("parked"), [](ShotModels&) {}},
        {QStringLiteral("surface"), QStringLiteral("receipt"),
         [](ShotModels& models) { SurfaceScenes::receipt(models.edge, surfaceSize(models)); }},
        {QStringLiteral("surface"), QStringLiteral("burn"),
         [](ShotModels& models) { SurfaceScenes::burn(models.edge, surfaceSize(models)); }},
    };
    // The helpers append while the vector is still local, so their entries follow the table in
    // this order.
    addClipboardShots(shots);
    addCardsShots(shots);
    addPairingCubeShots(shots);
    addPhoneCubeShots(shots);
    addShareSheetShots(shots);
    addPixelTransferDemoShots(shots);
    return shots;
    }();
    return all;
}

// Runs after the shot's function. The pointers dereferenced below, such as `cube`, `demo`, `share`
// and `phoneCube`, are filled by the functions of the matching screens. Screen names are compared
// whole, so `cube` and `pairing-cube` do not meet, and a name without a branch falls through to
// the workspace.
ui::ShotRequest requestFor(const NamedShot& shot, ShotModels& models, double scale) {
    // Rounded to whole points for the views; the cube's flight is given the unrounded size because
    // its positions are worked out from it.
    const QSize size = models.device.profile().windowSize.toSize();
    if (shot.screen == QLatin1String("footer")) {
        return footerRequest(shot.state, models, scale);
    }
    if (shot.screen == QLatin1String("cube")) {
        return cubeRequest(shot.state, models.device.profile().windowSize, scale);
    }
    if (shot.screen == QLatin1String("pairing-cube")) {
        return models.cube->request(scale);
    }
    if (shot.screen == QLatin1String("demo")) {
        return models.demo->request(scale);
    }
    if (shot.screen == QLatin1String("phone-cube")) {
        return models.phoneCube->request(scale);
    }
    // The Files and Clipboard tabs follow the edge's ripple when a state lit it (the Photos tab's
    // model takes it while its grid is laid out).
    const auto lit = [&models](ui::ShotRequest request) {
        // The property is left out when nothing is lit, so the views of the plain shots keep their
        // own default. The request comes in by value, so it can be added to and handed back.
        if (models.ripple.lit()) {
            request.properties.insert(QStringLiteral("ripple"), QVariant::fromValue(&models.ripple));
        }
        return request;
    };
    if (shot.screen == QLatin1String("clipboard")) {
        return lit(ClipboardScenes::request(*models.clipboard, models.environment, size, scale));
    }
    if (shot.screen == QLatin1String("share-sheet")) {
        return models.share->request(scale);
    }
    if (shot.screen == QLatin1String("cards")) {
        return models.cards->request(size, scale);
    }
    if (shot.screen == QLatin1String("gallery")) {
        // The `cards-` shots get their cards during this call, because the grid's tile frames are
        // known only then.
        return models.gallery.request(models.environment, scale);
    }
    if (shot.screen == QLatin1String("files")) {
        return lit(models.files.request(models.environment, scale));
    }
    if (shot.screen == QLatin1String("edge")) {
        // This screen and `surface` both read `models.edge`; the shot's function decides which
        // lights are set up in it.
        return EdgeScenes::request(models.edge, size, scale);
    }
    if (shot.screen == QLatin1String("surface")) {
        return SurfaceScenes::request(models.edge, size, scale);
    }
    if (shot.screen == QLatin1String("glyph")) {
        // The badge's 33 x 30 point picture, statuses by the state's name.
        const auto status = [&shot](const char* mac, const char* both) {
            // A status is Connected when the state is either of the two names given. For
            // `mac-connected` the first call matches and gives Connected, while the phone's call,
            // which passes `both-connected` twice, falls through to Unpaired. `searching` gives
            // Disconnected to both, and any other name Unpaired. The cast hands the view a plain
            // number.
            return int(shot.state == QLatin1String(both) || shot.state == QLatin1String(mac) ? Status::Connected
                       : shot.state == QLatin1String("searching")                             ? Status::Disconnected
                                                                                              : Status::Unpaired);
        };
        // The orbit phase is fixed at 0, so `searching` gives the same picture on each run.
        return {QStringLiteral("tavrin.app"),
                QStringLiteral("StatusGlyphView"),
                {{QStringLiteral("macStatus"), status("mac-connected", "both-connected")},
                 {QStringLiteral("phoneStatus"), status("both-connected", "both-connected")},
                 {QStringLiteral("orbitPhase"), 0.0}},
                QSize(33, 30),
                scale};
    }
    // The window, the photo access screen and the workspace, its tab with the tab's own content.
    models.workspace.tabContent = [&models](Section shown, ui::Environment& environment, double at) {
        // Set before the request, so the workspace can ask for its tab's content while making it.
        // `models` is held by reference and owns the workspace that keeps this function, so it
        // lasts as long as the function is needed.
        return tabContent(models, shown, environment, at);
    };
    return models.workspace.request(models.environment, scale);
}

} // namespace tavrin::shot
