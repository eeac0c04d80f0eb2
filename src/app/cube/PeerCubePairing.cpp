/*
 * Passes the calls the cube flows make on a phone pairing to two objects: the link answers whether
 * a pairing key is held, and the pairing object does the rest, from starting and previewing an
 * offer to reporting offers, received cubes and issues.
 */
#include "PeerCubePairing.h"

#include "pairing/PeerLink.h"
#include "pairing/PhonePeerPairing.h"

namespace tavrin::app {

bool PeerCubePairing::paired() const { return link_.holdsPairingKey(); }

void PeerCubePairing::preparePresentation() { pairing_.preparePresentation(); }

bool PeerCubePairing::beginNearbyPairing(double height, const link::TavrinFilePreview::Pose& pose, double pull) {
    return pairing_.beginNearbyPairing(height, pose, pull);
}

bool PeerCubePairing::completing() const { return pairing_.completing(); }

std::optional<QByteArray> PeerCubePairing::offeredID() const {
    // The offer's id comes from the parked cube, so there is none until something is parked.
    // PairingCubeFlows::connectToPhone reads it right after beginNearbyPairing and treats an empty
    // result as a refused drop.
    const auto& parked = pairing_.parking();
    return parked ? std::optional(parked->offerId()) : std::nullopt;
}

void PeerCubePairing::updateOutgoingPreview(double pull, std::optional<link::TavrinFilePreview::Pose> pose) {
    pairing_.updateOutgoingPreview(pull, pose);
}

void PeerCubePairing::dismissPresentation() { pairing_.dismissPresentation(); }

void PeerCubePairing::clearVisibleOffer() { pairing_.setVisibleOffer(std::nullopt); }

std::vector<pairing::Offer> PeerCubePairing::offers() const { return pairing_.offers(); }

std::optional<pairing::HeldPreview> PeerCubePairing::incomingPreview() const { return pairing_.incomingPreview(); }

std::optional<pairing::CubeReceipt> PeerCubePairing::receivedCube() const { return pairing_.receivedCube(); }

std::optional<QString> PeerCubePairing::issue() const { return pairing_.issue(); }

} // namespace tavrin::app
