/*
 * Turns the scene phase and the usability of Photos into one ordered pass over the services, tabs,
 * notices and settings. No phase is remembered between calls, so a repeated call with the same
 * arguments runs the whole pass again. What must stop is stopped first, then the links and
 * discovery are set, and only then do sends and the cube save resume.
 */
#include "SceneActivity.h"

#include "FileNotices.h"
#include "RootSettings.h"
#include "Tabs.h"
#include "Theme.h"
#include "platform/idletimer/IdleTimer.h"

namespace tavrin::app {

void SceneActivity::update(Phase phase, bool photosUsable) {
    const bool background = phase == Phase::Background;
    // The choice may have changed in the Settings application meanwhile.
    if (phase == Phase::Active) {
        sharedTheme_.sync(settings_.theme());
    }
    // An inactive scene still counts as in use: discovery stays on, but sends resume only in the
    // active phase.
    const bool inUse = photosUsable && !background;
    if (!inUse) {
        services_.clearIncoming();
        if (!photosUsable) {
            services_.setPhoneDiscoveryActive(false, false);
            services_.cancelAllSends();
            services_.cancelCubeSave();
            services_.closeCubeAndCamera();
            tabs_.resetForPhotosWithdrawn();
            notices_.clear();
        } else {
            services_.setPhoneDiscoveryActive(false, true);
        }
        services_.interruptRunningSend();
        services_.dismissPhonePairing();
    }
    services_.setLinksActive(!background);
    services_.setMacCubeDiscoveryActive(inUse);
    if (inUse) {
        services_.setPhoneDiscoveryActive(true, true);
    }
    if (photosUsable && phase == Phase::Active) {
        services_.resumeSends();
        if (!settings_.hasSeenPairingCube()) {
            // Set before the paired check, so an already paired root uses up this first showing
            // too.
            settings_.setHasSeenPairingCube(true);
            if (const auto assetID = services_.completedTrialReturnAssetID()) {
                settings_.setPairingCubeAssetID(*assetID);
            }
            if (!services_.eitherLinkPaired()) {
                services_.presentPairingCube();
            }
        }
        if (settings_.pendingPairingCubeSave() && !services_.macTrialReturned()) {
            services_.resumeCubeSave();
        }
    }
    if (!inUse) {
        // resetForPhotosWithdrawn leaves the arrival lists alone, so they are cleared here in both
        // cases.
        tabs_.clearArrivals();
    }
    refreshIdleTimer(phase, photosUsable);
}

void SceneActivity::refreshIdleTimer(Phase phase, bool photosUsable) {
    idleTimer_.setDisabled(photosUsable && phase != Phase::Background && services_.somethingMoves());
}

} // namespace tavrin::app
