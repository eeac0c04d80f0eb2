/*
 * Forwards the cube flows' calls to the desktop link and keeps no state of its own. Preparing,
 * cancelling and previewing go to the link's macCube(), while the trial's motion, sending, asset
 * record and finish go to its trial().
 */
#include "LinkCubeMac.h"

#include "link/core/TavrinLink.h"
#include "link/cube/CubeTrial.h"
#include "link/cube/MacCubePairing.h"

namespace tavrin::app {

bool LinkCubeMac::paired() const { return link_.pairedKey().has_value(); }

const std::optional<link::PhoneTrial>& LinkCubeMac::phoneTrial() const { return link_.trial().phoneTrial(); }

bool LinkCubeMac::prepareTrial() { return link_.macCube().prepareTrial(); }

// Height and fraction travel together as one edge position, and the pull stays separate.
void LinkCubeMac::publishTrialMotion(double pull, double height, double fraction) {
    link_.trial().publishTrialMotion(pull, link::CubeTrial::EdgePosition{height, fraction});
}

bool LinkCubeMac::sendTrial(double height) { return link_.trial().sendPhoneTrial(height); }

void LinkCubeMac::cancelTrial() { link_.macCube().cancelTrial(); }

void LinkCubeMac::updatePreview(std::optional<double> pull, double height, double fraction) {
    link_.macCube().updatePreview(pull, height, fraction);
}

void LinkCubeMac::recordTrialAsset(const QString& assetID, const QUuid& trial) {
    link_.trial().recordTrialAsset(assetID, trial);
}

void LinkCubeMac::finishTrial() { link_.trial().finishPhoneTrial(); }

} // namespace tavrin::app
