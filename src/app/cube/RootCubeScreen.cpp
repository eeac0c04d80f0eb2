/*
 * Answers the cube screen's questions and passes on its actions by way of the root. The desktop's
 * try-out and target chooser are reached through the root's link, while connecting, previews and
 * flights go to the cube flows. No result is kept here, so each call reads the current state.
 */
#include "RootCubeScreen.h"

#include "app/models/RootState.h"
#include "link/core/TavrinLink.h"
#include "link/cube/CubeTrial.h"
#include "link/cube/MacCubePairing.h"
#include "pairing/PhonePeerPairing.h"

namespace tavrin::app {

bool RootCubeScreen::takes(preview::PairingCubeSide side) const { return root_.cube().flows().cubeScreenTakes(side); }

std::optional<link::PhoneTrial> RootCubeScreen::phoneTrial() const { return root_.link().trial().phoneTrial(); }

std::optional<link::TrialEdgePose> RootCubeScreen::trialEdgePose() const {
    return root_.link().trial().trialEdgePose();
}

std::vector<link::MacCubeTarget> RootCubeScreen::macCubeTargets() const { return root_.link().macCube().targets(); }

std::optional<QString> RootCubeScreen::macCubeIssue() const { return root_.link().macCube().issue(); }

void RootCubeScreen::selectMacCubeTarget(const QUuid& id) { root_.link().macCube().selectTarget(id); }

bool RootCubeScreen::connect(preview::PairingCubeSide side, const link::TavrinFilePreview::Pose& pose, double pull) {
    return root_.cube().flows().connectWithCube(side, pose, pull, std::nullopt);
}

void RootCubeScreen::warmDiscovery() {
    root_.link().macCube().beginDiscovery();
    // The root may have no phone peer; then only the search for desktops starts.
    if (PhonePeer* phone = root_.phone()) {
        phone->pairing().warmNearbyDiscovery();
    }
}

void RootCubeScreen::trackPreview(std::optional<preview::PairingCubeSide> side, double pull,
                                  std::optional<link::TavrinFilePreview::Pose> pose) {
    root_.cube().flows().trackPairingCubePreview(side, pull, pose);
}

// Closing goes through the root rather than the flows.
void RootCubeScreen::dismiss() { root_.closePairing(); }

bool RootCubeScreen::macCubeInFlight() const {
    const auto& incoming = root_.cube().flows().state().incomingPairingCube;
    const auto& trial = root_.link().trial().phoneTrial();
    // Both must exist and belong together: a flight from another phone, or one left from a trial
    // with a different id, does not count.
    return incoming && trial && incoming->comesFromMac(trial->id);
}

void RootCubeScreen::startMacFlight(const link::PhoneTrial& trial, QPointF center, double width, double angle,
                                    QRectF screen) {
    root_.cube().flows().startMacFlight(trial, center, width, angle, screen);
}

Task<> RootCubeScreen::landReturnedCube(link::PhoneTrial trial, std::optional<QString> artwork, double aspect,
                                        CancellationToken token) {
    // Not a coroutine itself: it hands back the flows' task, with the arguments moved into that
    // call, so nothing here has to stay alive while it runs.
    return root_.cube().flows().landReturnedCube(std::move(trial), std::move(artwork), aspect, std::move(token));
}

} // namespace tavrin::app
