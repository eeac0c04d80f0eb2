#pragma once

#include "StatusControl.h"
#include "app/cube/PeerCubePairing.h"
#include "pairing/PhonePeerPairing.h"
#include "pairing/TavrinPeerLink.h"

#include <QString>

namespace tavrin::link {
class LinkNetwork;
class PhotoAccess;
class TavrinLink;
} // namespace tavrin::link

namespace tavrin::app {

// The link to another phone as the application is given it: the session's phone-peer link, the network
// its nearby pairing runs on, and the name other phones list this one by. All of it outlives the root.
struct PhonePeerLink {
    link::TavrinLink& link;
    link::LinkNetwork& network;
    QString displayName;
};

// The phone-to-phone side of the root: the phone pairing model on the phone-peer link, kept told of the
// link's status and completed pairings, and the same model as the pairing cube drives it. Main thread only.
class PhonePeer {
public:
    PhonePeer(const PhonePeerLink& peer, Scheduler& scheduler, const link::PhotoAccess& photos);
    PhonePeer(const PhonePeer&) = delete;
    PhonePeer& operator=(const PhonePeer&) = delete;

    link::TavrinLink& link() { return link_; }
    pairing::PhonePeerPairing& pairing() { return pairing_; }
    CubePhonePairing& cube() { return cube_; }
    // What the badge shows of the other phone.
    BadgePeer badgePeer() const;

private:
    link::TavrinLink& link_;
    pairing::TavrinPeerLink peerLink_;
    pairing::PhonePeerPairing pairing_;
    PeerCubePairing cube_;
};

} // namespace tavrin::app
