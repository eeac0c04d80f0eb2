/*
 * Opens and closes the receiving view for another phone's cube and brings a received cube into its
 * tab. observe() drives it: each look hands the receipt to land to the keyed task and opens the
 * view when a new invitation is pending. On the task's path receiveCube() checks Photos access and
 * landPhoneCube() saves, then lands the cube, taking over the flight incomingRelease() began if it
 * is still there. The flags set while presenting are read by viewEnded() and cleared by
 * dismissPhonePairing(), so that order matters.
 */
#include "PhoneCubeFlow.h"

#include "app/models/Tabs.h"
#include "app/models/WorkspaceLayout.h"

#include <algorithm>

namespace tavrin::app {

using link::TavrinFilePreview;

PhoneCubeFlow::PhoneCubeFlow(PairingCubeFlows& flows, Scheduler& scheduler)
    : flows_(flows), scheduler_(scheduler),
      receivedCube_(scheduler, [this](std::optional<QByteArray> id, CancellationToken token) -> Task<> {
          // The receipt the key was taken from, unless another one replaced it before this start.
          auto receipt = flows_.environment().phone.receivedCube();
          if (!id || !receipt || receipt->id != *id) {
              co_return;
          }
          co_await receiveCube(std::move(receipt), token);
          // A cancelled run leaves landedReceipt_ as it was, so receiptToLand() can name the same
          // receipt again later. A run that ended uncancelled counts as done even when the save
          // gave nothing or the receipt was outgoing.
          if (!token.isCancelled()) {
              landedReceipt_ = std::move(id);
          }
      }) {}

// A set phonePairingMode makes this false, so an open view hides further invitations and previews
// from the automatic path. A desktop trial blocks it too, unless its stage is Ready.
bool PhoneCubeFlow::canPresentIncomingPhoneCube() const {
    const auto& env = flows_.environment();
    const auto& conditions = env.conditions;
    const auto& trial = env.mac.phoneTrial();
    return photostore::grantsAccess(conditions.photoAuthorization()) && !conditions.sceneInBackground() &&
           !env.phone.paired() && !state().phonePairingMode &&
           (!trial || trial->stage == link::PhoneTrial::Stage::Ready) && !conditions.cameraPresented() &&
           !conditions.cameraBusy() && !env.tabs.tabSelectionLocked() && conditions.outgoingIdle() &&
           !conditions.outgoingFailureShown() && !env.tabs.fileDropReady() && !env.tabs.phoneDropReady() &&
           !conditions.fileDragUsesFooter();
}

std::optional<QByteArray> PhoneCubeFlow::pendingPhoneInvitation() const {
    // Stricter than the background check: an inactive scene that is not in the background can
    // still show a held preview, but opens no view for an invitation.
    if (!flows_.environment().conditions.sceneActive() || !canPresentIncomingPhoneCube()) {
        return std::nullopt;
    }
    const double now = scheduler_.clock().unixTime();
    for (const auto& offer : flows_.environment().phone.offers()) {
        // The end is exclusive: with now at 1000, an offer expiring at 1000 is skipped and one
        // expiring at 1000.5 is taken.
        if (offer.expiresAt > now) {
            return offer.key();
        }
    }
    return std::nullopt;
}

std::optional<PhonePairingMode> PhoneCubeFlow::automaticPhonePairingMode() const {
    const bool held = canPresentIncomingPhoneCube() && flows_.environment().phone.incomingPreview();
    if (held || pendingPhoneInvitation()) {
        return PhonePairingMode::Receiving;
    }
    return std::nullopt;
}

std::optional<PhonePairingMode> PhoneCubeFlow::shownMode() const {
    return state().phonePairingMode ? state().phonePairingMode : automaticPhonePairingMode();
}

std::optional<pairing::HeldPreview> PhoneCubeFlow::heldPreview() const {
    if (state().phonePairingMode || !canPresentIncomingPhoneCube()) {
        return std::nullopt;
    }
    return flows_.environment().phone.incomingPreview();
}

bool PhoneCubeFlow::allowsIncomingGrip() const { return state().phonePairingMode == PhonePairingMode::Receiving; }

void PhoneCubeFlow::presentIncomingPhoneInvitation() {
    auto invitation = pendingPhoneInvitation();
    if (!invitation) {
        return;
    }
    const auto& env = flows_.environment();
    // Noted before cubePresented is cleared on the next line; viewEnded() relies on it to know
    // whether a cube screen has to come back.
    state().phonePairingTookCubeScreen = state().cubePresented;
    state().cubePresented = false;
    env.mac.cancelTrial();
    env.phone.preparePresentation();
    state().phonePairingMode = PhonePairingMode::Receiving;
    flows_.changed();
}

void PhoneCubeFlow::dismissPhonePairing() {
    // Taken out of the state so that its finish callback can run after the state is cleared. The
    // reset is still needed, since a moved-from optional keeps holding a value.
    auto parked = std::move(state().parkedSource);
    state().parkedSource.reset();
    flows_.environment().phone.clearVisibleOffer();
    state().phonePairingMode.reset();
    state().phonePairingClosing = false;
    state().phonePairingTookCubeScreen = false;
    flows_.changed();
    // The tab ends its lift only once the mode is gone.
    if (parked && parked->source.finish) {
        parked->source.finish();
    }
}

void PhoneCubeFlow::closePresentation() { flows_.environment().phone.dismissPresentation(); }

void PhoneCubeFlow::viewEnded() {
    // A view the user or the application closed ends quietly, whatever it showed last, and so does one
    // that ended in its pairing, whatever the search around it left to say.
    const auto& phone = flows_.environment().phone;
    const bool endedQuietly = state().phonePairingClosing || phone.paired();
    const auto failure = endedQuietly ? std::nullopt : phone.issue();
    // Short of that (a failure, or the user's own decline or withdrawal) the cube screen the exchange
    // took comes back; a cube lifted from a tab goes back to its tile instead.
    const bool givesCubeBack = !endedQuietly && state().phonePairingTookCubeScreen && !state().parkedSource;
    // Comes after the values above are worked out, because it resets the closing flag, the cube
    // screen flag and the parked source they are read from. For example, a declined exchange that
    // took the cube screen and parked nothing has no failure but gives the cube back; with a
    // parked source, neither applies and the method returns below.
    dismissPhonePairing();
    if (!failure && !givesCubeBack) {
        return;
    }
    state().phonePairingFailure = failure;
    if (givesCubeBack) {
        // As it was taken: for either peer, or for another phone only.
        flows_.showCubeScreen(state().cubeSetup);
    }
    flows_.changed();
}

void PhoneCubeFlow::dismissPhonePairingFailure() {
    if (state().phonePairingFailure) {
        state().phonePairingFailure.reset();
        flows_.changed();
    }
}

// Starts the flight only; saving waits for the receipt, which landPhoneCube() matches to this
// flight by id.
void PhoneCubeFlow::incomingRelease(const QByteArray& id, QPointF center, double width, double angle, QRectF bounds) {
    if (!flows_.hasCubeImage()) {
        return;
    }
    // A running flight is replaced.
    state().incomingPairingCube = IncomingPairingCube{id, flows_.flightFrom(center, width, angle, bounds)};
    flows_.selectCubeTab();
    flows_.changed();
}

std::optional<PhoneCubeFlow::FlightPosition> PhoneCubeFlow::abortPhoneCubeFlight(const QByteArray& id) {
    auto& incoming = state().incomingPairingCube;
    // A flight from the desktop, or for another phone cube's id, is left running.
    if (!incoming || !incoming->comesFromPhone(id)) {
        return std::nullopt;
    }
    // Sampled before the reset, as incoming refers to the flight in the state itself.
    const auto sample =
        incoming->flight.sample(scheduler_.clock().mediaTime(), flows_.environment().conditions.reduceMotion());
    incoming.reset();
    flows_.changed();
    return FlightPosition{sample.center, sample.size.width(), sample.angle};
}

bool PhoneCubeFlow::outgoingReturn(const QByteArray& id, QPointF center, double width, double angle) {
    const auto& parked = state().parkedSource;
    // False also tells the view that the parked source has no way back to a tile; otherwise the
    // callback's own answer is passed on.
    if (!parked || parked->id != id || !parked->source.returnToTile) {
        return false;
    }
    // The parked source stays until the view ends.
    return parked->source.returnToTile(center, width, angle);
}

Task<> PhoneCubeFlow::landPhoneCube(pairing::CubeReceipt receipt, CancellationToken token) {
    if (receipt.outgoing) {
        co_return;
    }
    const auto& env = flows_.environment();
    // Owed until saved, so that an interrupted save is finished on the next activation.
    env.saver.markPending();
    const auto& artwork = flows_.cubeArtwork();
    const auto saved = co_await env.saver.save(artwork, token);
    // Neither lands the cube nor takes its flight back, so a later run for this receipt can still
    // find the flight.
    if (token.isCancelled()) {
        co_return;
    }
    // Looked up only after the save, during which the flight may have been aborted or replaced.
    const auto& incoming = state().incomingPairingCube;
    if (saved && artwork) {
        // Landing under the flight's id continues the flight on screen; without a matching one the
        // landing gets a fresh id.
        const QUuid id = incoming && incoming->comesFromPhone(receipt.id) ? incoming->flight.id : QUuid::createUuid();
        const auto pose = receipt.releasePose.value_or(receivedPhoneCubePose(receipt.height));
        flows_.land(cubeLanding(*saved, id, pose, scheduler_.clock().mediaTime(), *artwork,
                                TavrinFilePreview::Edge::Right));
    } else {
        abortPhoneCubeFlight(receipt.id);
    }
}

std::optional<QByteArray> PhoneCubeFlow::receiptToLand() const {
    const auto& env = flows_.environment();
    const auto receipt = env.phone.receivedCube();
    // Until a first receipt has landed, landedReceipt_ is empty and equals no id, so the first
    // receipt passes.
    if (!receipt || receipt->id == landedReceipt_ || !photostore::grantsAccess(env.conditions.photoAuthorization())) {
        return std::nullopt;
    }
    return receipt->id;
}

void PhoneCubeFlow::observe() {
    // Done ahead of the early return below, so a new receipt or a change in Photos access is
    // noticed even when the invitation stayed the same.
    receivedCube_.update(receiptToLand());
    auto invitation = pendingPhoneInvitation();
    // Opening the view makes the pending invitation none, and the next look stores that. An offer
    // still listed and unexpired after the view closes therefore counts as new again.
    if (invitation == observedInvitation_) {
        return;
    }
    // Kept before presenting: the view's opening changes the root, which looks again.
    observedInvitation_ = std::move(invitation);
    if (observedInvitation_) {
        presentIncomingPhoneInvitation();
    }
}

Task<> PhoneCubeFlow::receiveCube(std::optional<pairing::CubeReceipt> receipt, CancellationToken token) {
    // Checked here as well, because this method can be called without going through
    // receiptToLand().
    if (!receipt || !photostore::grantsAccess(flows_.environment().conditions.photoAuthorization())) {
        co_return;
    }
    co_await landPhoneCube(std::move(*receipt), std::move(token));
}

} // namespace tavrin::app
