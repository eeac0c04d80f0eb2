// Two phones hand the cube over on real loopback sockets, found through the in-process DNS-SD registry,
// with their real phone-peer links, from the offer to the confirmed pairing.

#include "LinkedPhone.h"
#include "link/connection/NetLinkNetwork.h"
#include "platform/dnssd/InProcessRegistry.h"
#include "platform/net/Network.h"
#include "platform/runtime/Clock.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

namespace tavrin::pairing {
namespace {

using testing::LinkedPhone;

TEST(PhonePairingLoopbackTest, TwoPhonesPairByPullingTheCubeOverRealSockets) {
    using tavrin::test::runEventLoopUntil;
    // Each object here is built from ones declared above it, and C++ destroys them in reverse
    // order, so the phones go before the network, scheduler and registry they were given.
    SystemClock clock;
    dnssd::InProcessRegistry registry;
    net::Network network{&registry};
    QtScheduler scheduler{clock};
    link::NetLinkNetwork linkNetwork{network, registry};
    LinkedPhone anna{scheduler, linkNetwork, linkNetwork, QStringLiteral("Anna")};
    LinkedPhone ben{scheduler, linkNetwork, linkNetwork, QStringLiteral("Ben")};

    ASSERT_TRUE(runEventLoopUntil([&] { return anna.pairing.nearbyPhones().size() == 1; }));
    ASSERT_TRUE(anna.pairing.beginNearbyPairing(0.5, std::nullopt, 0.6));
    // Waiting for exactly one offer also guards the indexing on the next line, which would read
    // past the end of an empty list.
    ASSERT_TRUE(runEventLoopUntil([&] { return ben.pairing.offers().size() == 1; }));
    const Offer offer = ben.pairing.offers()[0];
    ASSERT_TRUE(ben.pairing.beginIncomingPull(offer));
    // Ben has tracked no pull yet, so the 0.6 Anna reads back is the pull she parked the cube
    // with.
    ASSERT_TRUE(runEventLoopUntil([&] { return anna.pairing.remotePull() == 0.6; })) << "acknowledged";
    // A value other than 0.6, so the next wait cannot be met by the earlier pull.
    ben.pairing.trackIncomingPull(0.2);
    ASSERT_TRUE(runEventLoopUntil([&] { return anna.pairing.remotePull() == 0.2; }));
    ASSERT_TRUE(ben.pairing.accept(offer, std::nullopt));
    ASSERT_TRUE(runEventLoopUntil([&] { return anna.pairing.receivedCube() && ben.pairing.receivedCube(); }));
    // Both sides must hold the same closing time, not merely a cube each.
    EXPECT_EQ(anna.pairing.receivedCube()->closeAt, ben.pairing.receivedCube()->closeAt);
    EXPECT_TRUE(runEventLoopUntil([&] {
        return anna.link->status() == link::Status::Connected && ben.link->status() == link::Status::Connected;
    }));
    EXPECT_EQ(anna.link->pairedKey(), ben.link->pairedKey());
}

} // namespace
} // namespace tavrin::pairing
