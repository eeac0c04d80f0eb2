/*
 * Builds the models behind one window's screens and keeps them in step with the root, the
 * environment and the tab shown. The constructor adds the Photos and Files parts when their
 * services are given, connects the signals and then runs the follow functions once by hand. After
 * that RootState::changed is the main driver: followRoot() hands the root's decisions to the
 * models, then arrivals, the Files tab and a camera photo are dealt with. The connections have
 * following_ as their context, so they end with it, before the models they call.
 */
#include "WindowModels.h"

#include "files/thumbnails/ThumbnailDiskStore.h"
#include "gallery/GridThumbnails.h"
#include "link/clipboard/ClipboardExchange.h"
#include "app/cube/CubeArtwork.h"
#include "link/core/TavrinLink.h"
#include "link/cube/CubeTrial.h"
#include "link/cube/MacCubePairing.h"
#include "models/RootState.h"
#include "models/Tabs.h"

namespace tavrin::app {

namespace {

// The appearance the user chose: none follows the system.
std::optional<ui::Environment::ColorScheme> chosenScheme(int theme) {
    switch (Theme(theme)) {
    case Theme::Light:
        return ui::Environment::ColorScheme::Light;
    case Theme::Dark:
        return ui::Environment::ColorScheme::Dark;
    case Theme::Auto:
        // Auto, and a number that matches no case, ends in nullopt below.
        break;
    }
    return std::nullopt;
}

} // namespace

// Members are made in the order the class declares them: frames_ before the tabs view, badge and
// surfaces that move on it, surfaces_ before the clipboard and cube models that take its frames.
// Models and lambdas keep references to root, device and environment, which therefore have to
// outlive this object, while `services` itself ends with the constructor.
WindowModels::WindowModels(RootState& root, const ui::DeviceProfile& device, ui::Environment& environment,
                           WindowServices services)
    : root_(root), environment_(environment), photoAccess_(services.photos, services.urlOpener, services.photoSettingsHint),
      peers_(root.link(), root.phone() ? &root.phone()->link() : nullptr, services.linkProblems),
      frames_(root.scheduler()), tabsView_(root.tabs(), device, environment, root.scheduler(), frames_),
      badge_(peers_, environment, root.scheduler(), frames_,
             {[&root] { root.presentPairingCube(); }, [&root] { root.closePairing(); },
              [&root](BadgeMenuItem::Action action) { root.chooseBadgeAction(int(action)); }}),
      footer_(root.tabs(), root.notices(), root.notificationSetup(), root.outgoing()),
      surfaces_(root, tabsView_, environment, services.haptics, frames_), camera_(root.camera(), services.urlOpener),
      captures_(services.captures.store, services.captures.supportFolder), clipboardLink_(root.link()),
      clipboardBoard_({root.scheduler(), clipboardLink_, root.outgoing(),
                       [this] { return surfaces_.macModel().controls(); }, services.pasteboard, clipboardWorker_}),
      clipboardView_(clipboardBoard_, surfaces_.frames(), root.scheduler(), themed_), cubeRoot_(root),
      cubeScreen_({root.scheduler(), surfaces_.frames(), cubeRoot_,
                   [this](preview::PairingCubeSide side) {
                       return side == preview::PairingCubeSide::Mac ? surfaces_.macModel().controls()
                                                                    : surfaces_.phoneModel().controls();
                   },
                   [&environment] { return environment.reduceMotion(); },
                   root.cube().flows().hasCubeImage() ? std::optional(kCubeArtwork) : std::nullopt,
                   preview::PairingCubeFlight::kArtworkAspect}),
      demo_({root.scheduler(), surfaces_.frames(), environment, services.haptics,
             root.cube().flows().hasCubeImage() ? std::optional(kCubeArtwork) : std::nullopt, services.demoLaunch,
             [&root] { root.openPixelTransferDemo(); }, [&root] { root.closePixelTransferDemo(); }}),
      flyingCube_(frames_, [&root] { return root.scheduler().clock().mediaTime(); },
                  [&environment] { return environment.reduceMotion(); }) {
    deletionPrompt_ = services.deletionPrompt;
    // Each part takes earlier ones by reference: the lift the gallery, the cards the gallery and
    // the lift's controller, the tasks all three. Without a container they stay null, which is why
    // gallery_, cards_ and photosTasks_ are checked elsewhere.
    if (services.container) {
        gallery_ = std::make_unique<gallery::GalleryView>(gallery::GalleryView::Services{
            root.scheduler(), surfaces_.frames(), services.captures.store, *services.container,
            [](photos::TavrinPhotos& photos) { return std::make_unique<gallery::GridThumbnails>(photos); },
            [&root](const QString& text) { root.announce(text); }});
        lift_ = std::make_unique<PhotosTabLift>(
            photosTabParts(root, surfaces_, [&environment] { return environment.reduceMotion(); }), *gallery_,
            services.captures.store, device.profile().windowSize,
            [&environment] { return environment.reduceMotion(); },
            [this, &environment] {
                // Photos counts as active when it is selected and the scene is active; selected in
                // the background gives false. The cards below use the same test, so they follow
                // the selection and the environment as well as the root.
                return tabsView_.selection() == int(Section::Photos) &&
                       environment.scenePhase() == ui::Environment::ScenePhase::Active;
            },
            [this] { return captures_.saving(); }, services.container->tmp());
        cards_ = std::make_unique<PhotosTabCards>(
            root, surfaces_, *gallery_, lift_->controller(), [&environment] { return environment.reduceMotion(); },
            [this, &environment] {
                return tabsView_.selection() == int(Section::Photos) &&
                       environment.scenePhase() == ui::Environment::ScenePhase::Active;
            });
        QObject::connect(&tabsView_, &TabsView::selectionChanged, &following_, [this] { cards_->follow(); });
        QObject::connect(&environment, &ui::Environment::changed, &following_, [this] { cards_->follow(); });
        captureTiles_ = std::make_unique<GalleryCaptureTiles>(root.scheduler(), *gallery_);
        // The tiles and the two connections below are in place before the first followRoot() calls
        // restoreDrafts(), so slots or a saving state changed there reach the gallery.
        captures_.setTiles(captureTiles_.get());
        QObject::connect(&captures_, &CaptureIntake::slotsChanged, &following_,
                         [this] { gallery_->setCaptureSlots(captures_.slots()); });
        QObject::connect(&captures_, &CaptureIntake::changed, &following_,
                         [this] { gallery_->setSavingCapture(captures_.saving()); });
        photosTasks_ = std::make_unique<PhotosTabTasks>(
            root, environment, [this] { return tabsView_.selection() == int(Section::Photos); }, *gallery_,
            *lift_, *cards_);
        QObject::connect(&tabsView_, &TabsView::selectionChanged, &following_,
                         [this] { photosTasks_->follow(); });
        QObject::connect(&environment, &ui::Environment::changed, &following_,
                         [this] { photosTasks_->follow(); });
    }
    // The Files tab needs all four services; with one lacking, files_ and fileCards_ stay null and
    // landArrivals() lands the file arrivals itself.
    if (services.container && services.fileLibrary && services.documentChooser && services.fileOpener) {
        files_ = std::make_unique<FilesTabScreen>(
            root, surfaces_, *services.fileLibrary, *services.documentChooser, *services.fileOpener,
            files::ThumbnailDiskStore::directoryIn(services.container->caches()),
            [&environment] { return environment.reduceMotion(); });
        fileCards_ = std::make_unique<FilesTabCards>(root, surfaces_, files_->screen(),
                                                     [&environment] { return environment.reduceMotion(); });
        QObject::connect(&tabsView_, &TabsView::selectionChanged, &following_, [this] { followFilesTab(); });
        QObject::connect(&environment, &ui::Environment::changed, &following_, [this] { followFilesTab(); });
    }
    themed_.mirror(environment, chosenScheme(root.theme()));
    dark_.mirror(environment, ui::Environment::ColorScheme::Dark);
    QObject::connect(&photoAccess_, &PhotoAccessModel::usableChanged, &following_, [this] {
        root_.photosUsabilityChanged();
        followRoot();
    });
    QObject::connect(&root_.link().clipboard(), &link::ClipboardExchange::dragChanged, &following_,
                     [this] { tabsView_.setClipboardDrag(root_.link().clipboard().drag()); });
    QObject::connect(&root_, &RootState::changed, &following_, [this] {
        followRoot();
        landArrivals();
        followFilesTab();
        takeCapture();
        if (cards_) {
            cards_->follow();
        }
        if (photosTasks_) {
            photosTasks_->follow();
        }
    });
    // Comes after the Files part, because followDragFooter() connects to the Files screen only if
    // files_ exists by now.
    followDragFooter();
    QObject::connect(&environment, &ui::Environment::changed, &following_,
                     [this, &environment] { root_.setReduceMotion(environment.reduceMotion()); });
    followCubeLinks(environment);
    // Has to come before followRoot(), which uses phoneCube_ without a null check.
    makePhoneCube(environment);
    // The connections above tell of later changes only, so the present state is passed on by hand.
    root_.setReduceMotion(environment.reduceMotion());
    followRoot();
    followFilesTab();
    takeCapture();
}

// What the cube screen reads of the desktop link besides the root: the live pose of a cube coming back,
// the chooser's list and the hand-over's problem; and the scene leaving for the background.
void WindowModels::followCubeLinks(ui::Environment& environment) {
    link::TavrinLink& desk = root_.link();
    const auto refresh = [this] { cubeScreen_.refresh(); };
    QObject::connect(&desk.trial(), &link::CubeTrial::phoneTrialChanged, &following_, refresh);
    QObject::connect(&desk.trial(), &link::CubeTrial::trialEdgePoseChanged, &following_, refresh);
    QObject::connect(&desk.macCube(), &link::MacCubePairing::targetsChanged, &following_, refresh);
    QObject::connect(&desk.macCube(), &link::MacCubePairing::issueChanged, &following_, refresh);
    QObject::connect(&environment, &ui::Environment::changed, &following_, [this, &environment] {
        // Environment::changed tells of other changes too, so the phase is read each time; a
        // change that comes while already in the background calls enterBackground() again.
        if (environment.scenePhase() == ui::Environment::ScenePhase::Background) {
            cubeScreen_.enterBackground();
        }
    });
}

// The tab bar sinks away while a drag uses the bottom target: the desktop edge's bottom target in any
// tab, or a file held over the Files tab's.
void WindowModels::followDragFooter() {
    const auto follow = [this] {
        // footerHidden() counts only while Files is selected. If it is true and the edge's lights
        // do not use the footer, the bar sinks on Files; switching to Photos makes both halves
        // false and brings it back.
        const bool files =
            files_ && tabsView_.selection() == int(Section::Files) && files_->screen().footerHidden();
        tabsView_.setDragUsesFooter(surfaces_.macView().lights()->bottomUsesFooter() || files);
    };
    // Each input of `follow` has its signal here: the edge's lights, the selection and the Files
    // screen. A new input needs its own connection, or the bar keeps its old state until another
    // signal comes.
    QObject::connect(surfaces_.macView().lights(), &surface::SurfaceLights::effectsChanged, &following_,
                     follow);
    QObject::connect(&tabsView_, &TabsView::selectionChanged, &following_, follow);
    if (files_) {
        QObject::connect(&files_->screen(), &filestab::FilesScreen::changed, &following_, follow);
    }
    follow();
}

// The Files tab follows the tab shown and the scene.
void WindowModels::followFilesTab() {
    if (files_) {
        // Active and Background are tested apart, so a phase that is neither gives false for both.
        // With Photos selected in an active scene the call is follow(false, true, false); with
        // Files selected, follow(true, true, false).
        const bool sceneActive = environment_.scenePhase() == ui::Environment::ScenePhase::Active;
        const bool tabActive = tabsView_.selection() == int(Section::Files) && sceneActive;
        files_->follow(tabActive, sceneActive,
                       environment_.scenePhase() == ui::Environment::ScenePhase::Background);
        fileCards_->follow(tabActive);
    }
}

// The Photos and Files tabs land their own arrivals when they have a library to show. An arrival handed
// to a tab without one lands on its edge and counts as landed on the next turn, so its light closes and
// the tab bar is not left locked behind it.
void WindowModels::landArrivals() {
    const bool photosLandAtOnce = !cards_;
    const bool filesLandAtOnce = !files_;
    // Goes on only if a tab without a model has something to land. With cards_ present, files_
    // null and two file arrivals, the first half is true and the second false, so the call below
    // is queued.
    if ((!photosLandAtOnce || root_.tabs().photoArrivals().empty()) &&
        (!filesLandAtOnce || root_.tabs().fileArrivals().empty())) {
        return;
    }
    // Queued, so the tabs are not changed inside the RootState::changed being handled. With
    // following_ as context, a call still waiting is dropped when this object ends.
    QMetaObject::invokeMethod(
        &following_,
        [this, photosLandAtOnce, filesLandAtOnce] {
            // The lists are read anew here, since they can change before the next turn; a second
            // call queued meanwhile handles just what the first one left.
            Tabs& tabs = root_.tabs();
            std::vector<link::PreviewArrival> landing;
            if (photosLandAtOnce) {
                landing = tabs.photoArrivals();
            }
            if (filesLandAtOnce) {
                landing.insert(landing.end(), tabs.fileArrivals().begin(), tabs.fileArrivals().end());
            }
            surfaces_.landAtOnce(landing);
            if (photosLandAtOnce && !tabs.photoArrivals().empty()) {
                tabs.photosLanded(tabs.photoArrivals().size());
            }
            std::vector<QUuid> files;
            // With a Files tab this loops over an empty list, so filesLanded() is not called. The
            // ids are collected first, so the tabs' list is not being walked while filesLanded()
            // runs.
            for (const link::PreviewArrival& arrival : filesLandAtOnce ? tabs.fileArrivals() : Tabs::Arrivals()) {
                files.push_back(arrival.preview.id);
            }
            if (!files.empty()) {
                tabs.filesLanded(files);
            }
        },
        Qt::QueuedConnection);
}

// The Photos tab takes the photo the camera handed on; the root lets it go once taken, unless a newer
// one replaced it meanwhile.
void WindowModels::takeCapture() {
    const auto& capture = root_.camera().capture();
    if (!capture) {
        return;
    }
    // `capture` refers to the camera's own slot, which can change during the calls below, so the
    // id is copied first.
    const QUuid id = capture->id;
    captures_.accept({id, capture->image});
    root_.camera().captureHandled(id);
}

void WindowModels::refreshPhotoAccess() {
    photoAccess_.refresh();
    captures_.libraryMayHaveOpened();
    if (gallery_) {
        gallery_->refreshLibrary();
    }
}

// What the root decides and the screens' models follow: the pairing views and Photos' use.
void WindowModels::followRoot() {
    themed_.forceColorScheme(chosenScheme(root_.theme()));
    // Taken once, so the tabs, cube screen, footer and badge below work from the same answer.
    const StatusControlInputs inputs = root_.statusControlInputs();
    tabsView_.setPhotosUsable(photoAccess_.usable());
    camera_.follow();
    // This runs on each root change, so restoreDrafts() and photosWithdrawn() are called
    // repeatedly with nothing new and have to bear that.
    if (photoAccess_.usable()) {
        // The Photos tab is on screen: drafts an earlier run, or a save that failed, left are saved now.
        captures_.restoreDrafts();
    } else {
        captures_.photosWithdrawn();
    }
    tabsView_.setPairingShown(inputs.cubePresented, inputs.phonePairingOpen);
    // Comes after the setters above: if one of them emitted `changed`, the lock is already told
    // and this emits nothing more.
    tabsView_.followLock();
    cubeScreen_.setPresented(inputs.cubePresented);
    cubeScreen_.refresh();
    demo_.setPresented(root_.pixelTransferDemoPresented());
    // The incoming cube flies over the workspace until the tab shown draws it.
    const PairingCubeFlows& flows = root_.cube().flows();
    // Once the gallery shows the incoming cube, nullopt is passed whatever the flight, so the cube
    // is not drawn twice.
    flyingCube_.show(flows.galleryShowsIncomingPairingCube() ? std::nullopt : flows.incomingFlight());
    footer_.setPairingShown(inputs.cubePresented || inputs.phonePairingOpen);
    badge_.setInputs(inputs);
    phoneCube_->refresh();
}

// The phone pairing view: shown in the mode the root's phone flow gives, with its actions.
void WindowModels::makePhoneCube(ui::Environment& environment) {
    PhonePeer* phone = root_.phone();
    // The pairing model has to exist before the screen below, which is given it by reference. A
    // root without a phone peer gets a PhoneCubeTable, so the screen has a model either way.
    if (phone) {
        phoneCubePairing_ = std::make_unique<cube::PeerPhoneCubePairing>(phone->pairing());
    } else {
        phoneCubePairing_ = std::make_unique<cube::PhoneCubeTable>();
    }
    PhoneCubeFlow& flow = root_.cube().phone();
    cube::PhoneCubeHooks hooks{
        [this] { return surfaces_.phoneModel().controls(); },
        [&environment] { return environment.reduceMotion(); },
        [&flow] { flow.closePresentation(); },
        [&flow] { flow.viewEnded(); },
        [this] { root_.closePairing(); },
        [this, &flow](const QByteArray& id, QPointF center, double width, double angle) {
            // phoneCube_ is still null when this lambda is made; it is read when the hook is
            // called, which has to be after the screen below is stored.
            flow.incomingRelease(id, center, width, angle, phoneCube_->frame());
        },
        [&flow](const QByteArray& id) -> std::optional<cube::PhoneCubeHooks::Position> {
            const auto taken = flow.abortPhoneCubeFlight(id);
            if (!taken) {
                return std::nullopt;
            }
            return cube::PhoneCubeHooks::Position{taken->center, taken->width, taken->angle};
        },
        [&flow](const QByteArray& id, QPointF center, double width, double angle) {
            return flow.outgoingReturn(id, center, width, angle);
        }};
    phoneCube_ = std::make_unique<cube::PhonePeerCubeScreen>(cube::PhonePeerCubeScreen::Services{
        root_.scheduler(), surfaces_.frames(), *phoneCubePairing_, [this] { return phoneCubeInputs(); },
        std::move(hooks), root_.cube().flows().hasCubeImage() ? std::optional(kCubeArtwork) : std::nullopt,
        cube::kPhoneCubeAspect, [&flow] { return flow.phonePairingFailure(); },
        [&flow] { flow.dismissPhonePairingFailure(); }});
    QObject::connect(&environment, &ui::Environment::changed, &following_, [this, &environment] {
        phoneCube_->setSceneActive(environment.scenePhase() == ui::Environment::ScenePhase::Active);
    });
}

std::optional<cube::PhonePeerCube::Inputs> WindowModels::phoneCubeInputs() {
    const PhoneCubeFlow& flow = root_.cube().phone();
    const auto mode = flow.shownMode();
    if (!mode) {
        return std::nullopt;
    }
    // A shown mode other than Sending counts as Receiving, so a mode added later would need its
    // own case here.
    return cube::PhonePeerCube::Inputs{
        *mode == PhonePairingMode::Sending ? cube::PhoneCubeMode::Sending : cube::PhoneCubeMode::Receiving,
        flow.closing(), flow.heldPreview(), flow.allowsIncomingGrip()};
}

} // namespace tavrin::app
