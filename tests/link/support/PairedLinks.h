#pragma once

#include "LinkHarness.h"

#include <gtest/gtest.h>
#include <memory>

namespace tavrin::link::test {

// A paired phone and desk on one in-memory network and virtual clock, each with a real link. Only the phone
// is a release build, so the two meet at version 11. Derived fixtures prepare their devices, then call
// startLinks(); a fixture whose members the links use releases the links first.
class PairedLinks : public ::testing::Test {
protected:
    PairedLinks() {
        desk.bundle().setIdentifier(QStringLiteral("local.tavrin.desktop"));
        phone.storePairing(Role::Phone, kTestCode);
        desk.storePairing(Role::Mac, kTestCode);
    }

    // Makes and activates both links and lets them connect.
    void startLinks() {
        phoneLink = phone.makeLink(Role::Phone);
        deskLink = desk.makeLink(Role::Mac);
        phoneLink->setActive(true);
        deskLink->setActive(true);
        scheduler.advance(3.0);
    }

    bool connected() const {
        return phoneLink->status() == Status::Connected && deskLink->status() == Status::Connected;
    }

    ManualScheduler scheduler;
    MemoryNetwork network{scheduler};
    Device phone{scheduler, network, QStringLiteral("Ana’s phone")};
    Device desk{scheduler, network, QStringLiteral("Studio Mac")};
    std::unique_ptr<TavrinLink> phoneLink;
    std::unique_ptr<TavrinLink> deskLink;
};

} // namespace tavrin::link::test
