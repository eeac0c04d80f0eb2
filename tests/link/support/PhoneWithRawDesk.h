#pragma once

#include "LinkHarness.h"
#include "RawPeer.h"

#include <gtest/gtest.h>

namespace tavrin::link::test {

// A phone link and a desktop peer played by the test at version 11, on one in-memory network and
// virtual clock. Derived fixtures call connect() when they are set up.
class PhoneWithRawDesk : public ::testing::Test {
protected:
    PhoneWithRawDesk() {
        desk.bundle().setIdentifier(QStringLiteral("local.tavrin.desktop"));
        phone.storePairing(Role::Phone, kTestCode);
    }

    // A fresh phone link with the peer connected to it (offering only `protocol`, when given); what the
    // peer received so far is dropped.
    void connect(const std::optional<QString>& protocol = std::nullopt) {
        peer.reset();
        link.reset();
        link = phone.makeLink(Role::Phone);
        link->setActive(true);
        scheduler.advance(1.0);
        peer = RawPeer::connectAsDesk(network, scheduler, key, desk.bundle(), protocol);
        ASSERT_EQ(link->status(), Status::Connected);
        peer->takeReceived();
    }

    const PairingKey key = *PairingKey::fromSaved(kTestCode);
    ManualScheduler scheduler;
    MemoryNetwork network{scheduler};
    Device phone{scheduler, network, QStringLiteral("Ana’s phone")};
    Device desk{scheduler, network, QStringLiteral("Studio Mac")};
    std::unique_ptr<TavrinLink> link;
    std::unique_ptr<RawPeer> peer;
};

} // namespace tavrin::link::test
