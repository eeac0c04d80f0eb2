/*
 * Connects the Files screen to the application's links, file list, opener and pairing cube. The
 * constructor builds a route for each device and hands the screen callbacks into the root and the
 * surfaces, which must therefore outlive it. Received files go straight to the screen. Changes
 * made by other programs only set a flag, which becomes a single refresh once no transfer or
 * arrival is under way.
 */
#include "FilesTabScreen.h"

#include "app/cube/RootCube.h"
#include "app/models/PhonePeer.h"
#include "app/models/RootState.h"
#include "files/TavrinFileLibrary.h"
#include "files/thumbnails/ThumbnailDiskStore.h"
#include "link/core/TavrinLink.h"

namespace tavrin::app {

using link::TavrinFilePreview;

// The thumbnail members build on each other: the renderer reads the library, the store uses the
// renderer, and the grid's thumbnails use the store.
FilesTabScreen::FilesTabScreen(RootState& root, WorkspaceSurfaces& surfaces, files::TavrinFileLibrary& library,
                               ui::DocumentChooser& chooser, urls::FileOpener& fileOpener, QString thumbnailFolder,
                               std::function<bool()> reduceMotion)
    : root_(root), library_(library), renderer_(library), thumbnails_(renderer_, std::move(thumbnailFolder)),
      gridThumbnails_(thumbnails_), macLink_(root.link()), macBatch_(root.link()), fileOpener_(fileOpener) {
    filestab::FileRoute mac{&macLink_, &macBatch_, &root.outgoingLink(),
                            [&surfaces] { return surfaces.macModel().controls(); }, {}};
    filestab::FileRoute phone;
    // The phone's route needs both a peer and its outgoing link; otherwise it stays empty, with
    // null links. The phone's signals further down need only the peer.
    if (auto* peer = root.phone(); peer && root.phoneOutgoingLink()) {
        phoneLink_ = std::make_unique<lift::TavrinLiftLink>(peer->link());
        phoneBatch_ = std::make_unique<filestab::TavrinFileBatchLink>(peer->link());
        phone = {phoneLink_.get(), phoneBatch_.get(), root.phoneOutgoingLink(),
                 [&surfaces] { return surfaces.phoneModel().controls(); }, [&root] { root.openPhoneSetup(); }};
    }
    LoadedFiles& loaded = root.files();
    // The list and its issue live in the root's LoadedFiles, not here; the screen reads and writes
    // them through these callbacks.
    screen_ = std::make_unique<filestab::FilesScreen>(filestab::FilesScreen::Services{
        root.scheduler(), surfaces.frames(), library_, gridThumbnails_, encoder_, root.outgoing(), mac, phone,
        LoadedFiles::kCaptionHeight,
        [&loaded]() -> const std::optional<std::vector<files::TavrinFileEntry>>& { return loaded.entries(); },
        [&loaded](std::vector<files::TavrinFileEntry> entries) { loaded.setEntries(std::move(entries)); },
        [&loaded] { return loaded.issue(); }, [&loaded](std::optional<QString> issue) { loaded.setIssue(issue); },
        [&root]() -> const std::vector<link::PreviewArrival>& { return root.tabs().fileArrivals(); },
        [&root](const std::vector<QUuid>& ids) { root.tabs().filesLanded(ids); },
        [&surfaces](TavrinFilePreview::Edge edge) {
            return edge == TavrinFilePreview::Edge::Right ? surfaces.phoneModel().controls()
                                                          : surfaces.macModel().controls();
        },
        [this](files::FileAccessPtr access, std::function<void(bool)> shown) {
            // The path is read first because the access is moved into the callback in the next
            // statement.
            const QString path = access->readPath();
            fileOpener_.open(path, lifetime_.guard([this, access = std::move(access),
                                                    shown = std::move(shown)](bool opened) mutable {
                if (opened) {
                    // The callback holds the access while the file is being opened. On success it
                    // is kept here, replacing the previously shown file's; on failure it goes with
                    // the callback and the earlier one stays.
                    shownFile_ = std::move(access);
                }
                shown(opened);
            }));
        },
        chooser, previewReader_, presenters_,
        [&root](const QString& text) { root.announce(text); }, std::move(reduceMotion)});
    // A file saved from either link comes into the list: the landing reads it when it draws the card.
    const auto received = [this](link::TavrinLink& from) {
        return [this, &from](const link::FileReception& event) {
            using Kind = link::FileReception::Kind;
            // An interrupted reception is reported whatever its destination, always with false. A
            // saved one counts only when it was meant for Files, and then passes on whether its
            // link can preview files.
            if (event.kind == Kind::Interrupted ||
                (event.kind == Kind::Saved && event.destination == link::Destination::Files)) {
                screen_->fileReceived(event.kind == Kind::Saved && from.canPreviewFiles());
            }
        };
    };
    QObject::connect(&root.link(), &link::TavrinLink::receptionEvent, &following_, received(root.link()));
    // The end of a transfer is one of the moments when a held-back change can be read.
    QObject::connect(&root.link(), &link::TavrinLink::isTransferringChanged, &following_,
                     [this] { readChangesOnceSettled(); });
    if (auto* peer = root.phone()) {
        QObject::connect(&peer->link(), &link::TavrinLink::receptionEvent, &following_, received(peer->link()));
        QObject::connect(&peer->link(), &link::TavrinLink::isTransferringChanged, &following_,
                         [this] { readChangesOnceSettled(); });
    }
    // What another program changes in the library (tavrin-files, a file copied into Documents) shows
    // while the window runs.
    watch_ = std::make_unique<files::LibraryWatch>(library.locations(), [this] {
        changedElsewhere_ = true;
        readChangesOnceSettled();
    });
    // The saved pairing cube's file, lifted toward a side not paired yet, goes to the root's cube flow.
    screen_->lift().setCubeHooks(filestab::FileCubeHooks{
        [&root](const files::TavrinFileEntry::ID& id) {
            // The settings and the saver are asked at each call, so a cube file saved later is
            // recognised without setting the hooks again.
            return isPairingCube(id, root.settings().pairingCubeFile(), root.cube().saver().photoKnownVisible());
        },
        [&root](std::optional<preview::PairingCubeSide> side, double pull, std::optional<TavrinFilePreview::Pose> pose) {
            root.cube().flows().trackPairingCubePreview(side, pull, pose);
        },
        [&root](preview::PairingCubeSide side, const TavrinFilePreview::Pose& pose, double pull,
                std::optional<preview::PairingCubeDragSource> source) {
            return root.cube().flows().connectWithCube(side, pose, pull, std::move(source));
        }});
    // The first read comes last, with the hooks, the connections and the watch already in place.
    screen_->refresh();
}

FilesTabScreen::~FilesTabScreen() = default;

void FilesTabScreen::follow(bool tabActive, bool sceneActive, bool sceneInBackground) {
    // The background is reported before the new active state is set.
    if (sceneInBackground) {
        screen_->enterBackground();
    }
    screen_->setActive(tabActive, sceneActive);
    screen_->reselect(root_.tabs().filesReselected());
    // No connection above tells when the root's arrivals have emptied, so a held-back change is
    // tried again on each call.
    readChangesOnceSettled();
}

// Files being received are read by their landing, which hides their cells until the cards come down;
// read earlier, they would show in the grid before their cards arrive. So a change seen while files
// arrive, or a transfer runs, is read once that is over.
void FilesTabScreen::readChangesOnceSettled() {
    auto* peer = root_.phone();
    // Either link's transfer, or a single listed arrival, is enough to wait. With both links idle
    // but one arrival still listed, the flag stays set and the next call tries again.
    const bool arriving = root_.link().isTransferring() || (peer && peer->link().isTransferring()) ||
                          !root_.tabs().fileArrivals().empty();
    if (!changedElsewhere_ || arriving) {
        return;
    }
    // Several changes seen while waiting end in one refresh. The flag is cleared first, so a
    // change reported during the refresh sets it again and is not lost.
    changedElsewhere_ = false;
    screen_->refresh();
}

} // namespace tavrin::app
