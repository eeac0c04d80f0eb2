#pragma once

#include "pairing/PhonePeerPairing.h"
#include "pairing/TavrinPeerLink.h"
#include "support/LinkHarness.h"

namespace tavrin::pairing::testing {

struct GrantedPhotos final : link::PhotoAccess {
    bool hasInteractiveAccess() const override { return true; }
};

// A phone with its real phone-peer link and the pairing controller on it, wired as the application does;
// the controller may see the network through `pairingNetwork` (a firewall, say) while the link does not.
struct LinkedPhone {
    link::test::Device device;
    std::unique_ptr<link::TavrinLink> link;
    TavrinPeerLink peer{*link};
    GrantedPhotos photos;
    PhonePeerPairing pairing;

    LinkedPhone(Scheduler& scheduler, link::LinkNetwork& network, link::LinkNetwork& pairingNetwork,
                const QString& name)
        : device(scheduler, network, name), link(device.makeLink(link::Role::Phone, false, true)),
          pairing({pairingNetwork, scheduler, peer, photos, QUuid::createUuid(), name}) {
        QObject::connect(link.get(), &link::TavrinLink::statusChanged, &pairing,
                         [this] { pairing.linkStatusChanged(); });
        QObject::connect(link.get(), &link::TavrinLink::pairingCompleted, &pairing,
                         [this] { pairing.linkPairingCompleted(); });
        link->setActive(true);
        pairing.setDiscoveryActive(true, true);
    }
};

} // namespace tavrin::pairing::testing
