/*
 * Drives the cube pairing state shared by the cube screen, the links to the desktop and the phone,
 * and the tabs. A drop goes through connectWithCube to one of the two links, and state_ changes
 * once that link has taken it. A cube sent back by the desktop starts a flight, is saved
 * asynchronously and becomes a tab arrival that carries the flight's id. That shared id lets the
 * arrival lists tell when the flight may end. Methods that alter what is shown call changed()
 * after their edits, so a listener sees the finished state.
 */
#include "PairingCubeFlows.h"

#include "app/models/Tabs.h"
#include "app/models/WorkspaceLayout.h"
#include "link/cube/CubeTrial.h"

#include <QImageReader>
#include <algorithm>

namespace tavrin::app {

using link::TavrinFilePreview;
using photostore::AuthorizationStatus;

namespace {
const QString kSavedToPhotos = QStringLiteral("Tavrin Cube saved to Photos");
const QString kSavedToFiles = QStringLiteral("Tavrin Cube saved to Files");
constexpr double kCubeCloseEase = 0.2;

bool anyArrivalHas(const Tabs::Arrivals& arrivals, const QUuid& id) {
    return std::any_of(arrivals.begin(), arrivals.end(),
                       [&id](const link::PreviewArrival& arrival) { return arrival.preview.id == id; });
}
} // namespace

// Fills the destination fields according to where the save ended up: a Files cube carries its
// path, a Photos cube its asset id. The caller picks the id, and anyArrivalHas later matches on
// it, so passing a flight's id ties this arrival to that flight.
CubeLanding cubeLanding(const SavedPairingCube& saved, const QUuid& id, const TavrinFilePreview::Pose& pose,
                        double startsAt, const QString& artwork, TavrinFilePreview::Edge edge) {
    CubeLanding landing;
    auto& arrival = landing.arrival;
    arrival.preview.id = id;
    arrival.preview.pose = pose;
    arrival.stackIndex = 0;
    arrival.startsAt = startsAt;
    arrival.localArtworkPath = artwork;
    arrival.edge = edge;
    if (saved.kind == SavedPairingCube::Kind::Files) {
        arrival.destination = link::Destination::Files;
        arrival.filePath = saved.filePath;
        arrival.revealsPhotoInGrid = true;
        landing.text = kSavedToFiles;
    } else {
        arrival.destination = link::Destination::Photos;
        arrival.assetID = saved.assetID;
        // A picture saved before is in the grid already.
        arrival.revealsPhotoInGrid = !saved.reused;
        landing.text = kSavedToPhotos;
    }
    return landing;
}

PairingCubeFlows::PairingCubeFlows(Environment environment) : env_(std::move(environment)) {
    // Probed once, so a missing or unreadable picture makes startMacFlight return early for as
    // long as this object lives.
    hasCubeImage_ = env_.cubeArtwork && QImageReader(*env_.cubeArtwork).canRead();
}

bool PairingCubeFlows::photosUsable() const { return photostore::grantsAccess(env_.conditions.photoAuthorization()); }

// Trials are compared by id because the link may hold another one, or none, by the time a
// suspended save resumes.
bool PairingCubeFlows::isCurrentTrial(const QUuid& id) const {
    const auto& trial = env_.mac.phoneTrial();
    return trial && trial->id == id;
}

void PairingCubeFlows::changed() {
    if (onChanged) {
        onChanged();
    }
}

void PairingCubeFlows::presentPairingCube() { showCubeScreen(PairingSetup::AnyPeer); }

void PairingCubeFlows::presentPhonePairingSetup() {
    if (!env_.phone.paired()) {
        showCubeScreen(PairingSetup::Phone);
    }
}

void PairingCubeFlows::showCubeScreen(PairingSetup setup) {
    // One paired peer does not keep the screen closed; it takes both. A call while the screen
    // already shows leaves its current setup as it is.
    if (!photosUsable() || state_.cubePresented || state_.phonePairingMode ||
        (env_.mac.paired() && env_.phone.paired())) {
        return;
    }
    state_.cubePresented = true;
    state_.cubeSetup = setup;
    changed();
}

bool PairingCubeFlows::cubeScreenTakes(PairingCubeSide side) const {
    if (side == PairingCubeSide::Phone) {
        return !env_.phone.paired();
    }
    // The setup narrows only this side: under PairingSetup::Phone the desktop is refused even when
    // unpaired, while an unpaired phone is accepted under either setup.
    return !env_.mac.paired() && state_.cubeSetup == PairingSetup::AnyPeer;
}

bool PairingCubeFlows::connectWithCube(PairingCubeSide side, const TavrinFilePreview::Pose& pose, double pull,
                                       std::optional<PairingCubeDragSource> source) {
    // These conditions hold for both sides and are tested before either link is touched, so a drop
    // refused here has no effect on a trial or a pairing.
    if (!photosUsable() || state_.phonePairingMode || env_.conditions.cameraPresented() ||
        !env_.conditions.outgoingIdle()) {
        return false;
    }
    return side == PairingCubeSide::Mac ? connectToMac(pose) : connectToPhone(pose, pull, std::move(source));
}

bool PairingCubeFlows::connectToMac(const TavrinFilePreview::Pose& pose) {
    if (env_.mac.paired() || !env_.mac.prepareTrial()) {
        return false;
    }
    // Motion is published between preparing and sending the trial, and only for a cube partly
    // across the edge. A pose with fraction 0 sends the trial with its height alone.
    if (pose.fraction > 0) {
        env_.mac.publishTrialMotion(link::CubeTrial::kRestingPull, pose.y, pose.fraction);
    }
    if (!env_.mac.sendTrial(pose.y)) {
        return false;
    }
    // The try-out goes on on the cube screen, also for a cube that came from a tab.
    state_.cubePresented = true;
    state_.cubeSetup = PairingSetup::AnyPeer;
    changed();
    return true;
}

bool PairingCubeFlows::connectToPhone(const TavrinFilePreview::Pose& pose, double pull,
                                      std::optional<PairingCubeDragSource> source) {
    if (env_.phone.paired()) {
        return false;
    }
    // The desktop trial is given up before the phone pairing begins. From here state_ stays
    // untouched until the pairing has begun and an offer id exists, so a failure at either step
    // leaves the cube screen as it was.
    env_.mac.cancelTrial();
    env_.phone.preparePresentation();
    if (!env_.phone.beginNearbyPairing(pose.y, pose, pull)) {
        return false;
    }
    const auto offered = env_.phone.offeredID();
    if (!offered) {
        return false;
    }
    if (source) {
        state_.parkedSource = ParkedCubeSource{*offered, std::move(*source)};
    }
    // Must be read before the next line clears cubePresented. A drop from the open cube screen
    // records true; a cube dragged from a tab with that screen closed records false.
    state_.phonePairingTookCubeScreen = state_.cubePresented;
    state_.cubePresented = false;
    state_.phonePairingMode = PhonePairingMode::Sending;
    changed();
    return true;
}

void PairingCubeFlows::trackPairingCubePreview(std::optional<PairingCubeSide> side, double pull,
                                               std::optional<TavrinFilePreview::Pose> pose) {
    // At most one device mirrors the cube. With side Mac and a pose, the phone preview is cleared
    // and the desktop's is updated; with side Phone and a pose it is the reverse. With no side or
    // no pose, both are cleared.
    if (side != PairingCubeSide::Mac || !pose) {
        env_.mac.updatePreview(std::nullopt, 0.5, 0);
    }
    if (side == PairingCubeSide::Phone && pose) {
        // Nothing streams while a pairing with a phone is being completed.
        if (!env_.phone.completing()) {
            env_.phone.updateOutgoingPreview(pull, pose);
        }
        return;
    }
    env_.phone.updateOutgoingPreview(pull, std::nullopt);
    if (side == PairingCubeSide::Mac && pose) {
        env_.mac.updatePreview(pull, pose->y, pose->fraction);
    }
}

void PairingCubeFlows::closePairing() {
    // The phone pairing comes first. A second call while it is closing falls through to the cube
    // screen, and if that is not shown either, returns without notifying.
    if (state_.phonePairingMode && !state_.phonePairingClosing) {
        // The phone pairing view plays its closing presentation, then ends the mode.
        state_.phonePairingClosing = true;
    } else if (state_.cubePresented) {
        state_.cubePresented = false;
        env_.mac.cancelTrial();
    } else {
        return;
    }
    changed();
}

PairingCubeFlight PairingCubeFlows::flightFrom(QPointF center, double width, double angle, QRectF bounds) const {
    PairingCubeFlight flight;
    flight.id = QUuid::createUuid();
    flight.releaseCenter = center;
    flight.parkingCenter = cubeParkingSpot(bounds);
    flight.width = width;
    flight.releaseAngle = angle;
    flight.image = env_.cubeArtwork.value_or(QString());
    // Stamped from the scheduler's media clock, the same one landReturnedCube uses for the
    // arrival's start, so the two times can be compared.
    flight.releasedAt = env_.scheduler.clock().mediaTime();
    return flight;
}

void PairingCubeFlows::selectCubeTab() {
    const auto access = env_.conditions.photoAuthorization();
    // Only these two statuses lead to Files. The choice rests on access alone, not on where a save
    // has put the cube.
    const bool refused = access == AuthorizationStatus::Restricted || access == AuthorizationStatus::Denied;
    env_.tabs.setSelection(refused ? Section::Files : Section::Photos);
}

void PairingCubeFlows::startMacFlight(const link::PhoneTrial& trial, QPointF center, double width, double angle,
                                      QRectF bounds) {
    const auto& incoming = state_.incomingPairingCube;
    // A repeated report of the same trial must not restart its flight with a new id, since an
    // arrival may already carry the old one. A cube from another trial or from a phone is
    // replaced.
    if ((incoming && incoming->comesFromMac(trial.id)) || !hasCubeImage_) {
        return;
    }
    state_.incomingPairingCube = IncomingPairingCube{trial.id, flightFrom(center, width, angle, bounds)};
    selectCubeTab();
    changed();
}

void PairingCubeFlows::land(const CubeLanding& landing) {
    env_.tabs.receiveArrivals({landing.arrival}, photosUsable());
    if (env_.announce) {
        env_.announce(landing.text);
    }
}

// The trial is taken by value because the link's own trial can change while the save is awaited.
// Cancelling the token skips the landing, but not the finishing step further down.
Task<> PairingCubeFlows::landReturnedCube(link::PhoneTrial trial, std::optional<QString> artwork, double aspect,
                                          CancellationToken token) {
    const auto saved = co_await env_.saver.save(artwork, token);
    // The asset is reported with the id of the trial it belongs to, before the checks on
    // cancellation and on the current trial, so a completed Photos save is passed on even if the
    // try-out has moved on.
    if (saved && saved->kind == SavedPairingCube::Kind::Photos) {
        env_.mac.recordTrialAsset(saved->assetID, trial.id);
    }
    // The state may have moved on while the save ran: everything below reads it again.
    if (!token.isCancelled() && isCurrentTrial(trial.id)) {
        auto& incoming = state_.incomingPairingCube;
        const bool flying = incoming && incoming->comesFromMac(trial.id);
        if (saved && artwork) {
            // The edge pose gives both height and fraction when the desktop sent one. Otherwise
            // only returnHeight is known and returnedCubePose gets no fraction.
            const auto edge = trial.returnEdgePose;
            const auto pose = returnedCubePose(edge ? edge->height : trial.returnHeight,
                                               edge ? std::optional(edge->fraction) : std::nullopt, aspect);
            // The flying cube's id, so that the tab's landing takes its place.
            const QUuid id = flying ? incoming->flight.id : trial.id;
            land(cubeLanding(*saved, id, pose, env_.scheduler.clock().mediaTime(), *artwork,
                             TavrinFilePreview::Edge::Left));
        } else if (flying) {
            // Without a save or artwork no arrival is made, so arrivalsChanged would never see
            // this flight land. It has to be cleared here.
            incoming.reset();
        }
    }
    // Asked again because landing calls out to the tabs and the announcer, and a trial that has
    // replaced this one must not be finished in its place.
    if (isCurrentTrial(trial.id)) {
        env_.mac.finishTrial();
        state_.cubeCloseDuration = env_.conditions.reduceMotion() ? 0 : kCubeCloseEase;
        state_.cubePresented = false;
    }
    changed();
}

std::optional<PairingCubeFlight> PairingCubeFlows::incomingFlight() const {
    const auto& incoming = state_.incomingPairingCube;
    return incoming ? std::optional(incoming->flight) : std::nullopt;
}

bool PairingCubeFlows::galleryShowsIncomingPairingCube() const {
    const auto& incoming = state_.incomingPairingCube;
    const auto visible = env_.tabs.visibleSection();
    const Section selection = env_.tabs.selection();
    // The selected section must also be the one on screen. Queued arrivals are left out here,
    // unlike in pairingCubeInArrivalQueue, because a waiting cube is not drawn by the gallery yet.
    if (!incoming || visible != selection || selection == Section::Clipboard) {
        return false;
    }
    const auto& arrivals = selection == Section::Photos ? env_.tabs.photoArrivals() : env_.tabs.fileArrivals();
    return anyArrivalHas(arrivals, incoming->flight.id);
}

bool PairingCubeFlows::pairingCubeInArrivalQueue() const {
    const auto& incoming = state_.incomingPairingCube;
    if (!incoming) {
        return false;
    }
    const QUuid& id = incoming->flight.id;
    return anyArrivalHas(env_.tabs.photoArrivals(), id) || anyArrivalHas(env_.tabs.fileArrivals(), id) ||
           anyArrivalHas(env_.tabs.queuedArrivals(), id);
}

void PairingCubeFlows::arrivalsChanged() {
    auto& incoming = state_.incomingPairingCube;
    // Landing is seen as a change between two calls. If cube A was listed last time and is gone
    // now, its flight ends. If B has replaced A without being listed yet, the remembered id is
    // A's, so B keeps flying.
    const bool queued = pairingCubeInArrivalQueue();
    // Only the landing of this very cube ends its flight: one cleared meanwhile may have been followed
    // by another that has not reached the arrivals yet.
    const bool landed = incoming && queuedFlight_ == incoming->flight.id && !queued;
    // Updated before the reset below, while the flight's id can still be read. A true queued
    // implies that an incoming cube exists.
    queuedFlight_ = queued ? std::optional(incoming->flight.id) : std::nullopt;
    if (landed) {
        incoming.reset();
        changed();
    }
}

void PairingCubeFlows::pairingCompleted() {
    const auto& trial = env_.mac.phoneTrial();
    // Only the debt is recorded here; the picture is saved when PairingCubeSaver::save runs.
    // Pairings made without the cube owe nothing.
    if (trial && trial->isCubePairing()) {
        env_.saver.markPending();
    }
}

void PairingCubeFlows::trialStageChanged() {
    const auto& trial = env_.mac.phoneTrial();
    const auto& incoming = state_.incomingPairingCube;
    // The origin holds a QUuid when startMacFlight created the flight, so a cube with another kind
    // of origin keeps flying when the desktop trial returns to ready.
    if (trial && trial->stage == link::PhoneTrial::Stage::Ready && incoming &&
        std::holds_alternative<QUuid>(incoming->origin)) {
        state_.incomingPairingCube.reset();
        changed();
    }
}

} // namespace tavrin::app
