/*
 * Ties the phone pairing model and its cube adapter to the phone-peer link and forwards two of the
 * link's signals to the model.
 */
#include "PhonePeer.h"

#include "link/core/TavrinLink.h"

namespace tavrin::app {

PhonePeer::PhonePeer(const PhonePeerLink& peer, Scheduler& scheduler, const link::PhotoAccess& photos)
    : link_(peer.link), peerLink_(peer.link),
      pairing_({peer.network, scheduler, peerLink_, photos, pairing::PhonePeerPairing::processDiscoveryId(),
                peer.displayName}),
      cube_(pairing_, peerLink_) {
    // With pairing_ as the context object, both connections end when it is destroyed, though the
    // link lives on.
    QObject::connect(&link_, &link::TavrinLink::statusChanged, &pairing_, [this] { pairing_.linkStatusChanged(); });
    QObject::connect(&link_, &link::TavrinLink::pairingCompleted, &pairing_,
                     [this] { pairing_.linkPairingCompleted(); });
}

BadgePeer PhonePeer::badgePeer() const { return badgePeerOf(link_); }

} // namespace tavrin::app
