#pragma once

#include "link/connection/NetLinkNetwork.h"
#include "platform/dnssd/InProcessRegistry.h"
#include "platform/net/Network.h"
#include "platform/runtime/Clock.h"
#include "support/LinkHarness.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

namespace tavrin::link::test {

// A phone and a desk, both holding the test pairing, whose links meet over real loopback TLS, found
// through the in-process DNS-SD registry.
class LoopbackLinks : public ::testing::Test {
protected:
    LoopbackLinks() {
        desk.bundle().setIdentifier(QStringLiteral("local.tavrin.desktop"));
        phone.storePairing(Role::Phone, kTestCode);
        desk.storePairing(Role::Mac, kTestCode);
    }

    bool bothConnected(const TavrinLink& a, const TavrinLink& b) {
        return tavrin::test::runEventLoopUntil(
            [&] { return a.status() == Status::Connected && b.status() == Status::Connected; });
    }

    SystemClock clock;
    dnssd::InProcessRegistry registry;
    net::Network network{&registry};
    // After the network, so what the links leave to be destroyed later goes while the network runs.
    QtScheduler scheduler{clock};
    NetLinkNetwork linkNetwork{network, registry};
    Device phone{scheduler, linkNetwork, QStringLiteral("Ana’s phone")};
    Device desk{scheduler, linkNetwork, QStringLiteral("Studio Mac")};
    const PairingKey key = *PairingKey::fromSaved(kTestCode);
};

} // namespace tavrin::link::test
