/*
 * Follows a remembered address from the desk to the share tool on the phone. The desk announces
 * the port of its share receiver, and the application's link joins it to the address the
 * connection came from and stores both as JSON. The share tool dials that route first and falls
 * back to browsing. The first tests check the route value alone; the rest run links over an
 * in-memory network and a manual scheduler, so time passes when a test advances it.
 */
#include "link/pairing/ShareRoute.h"

#include "support/LinkHarness.h"
#include "support/RawPeer.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace tavrin::link::test {
namespace {

const QString kPeer = QStringLiteral("tavrin-vask-0123456789abcdef01234567");
constexpr double kNow = 800'000'000.0;

// The age, now minus updatedAt, must be at least 0 and less than kLifetime. Without the lower
// bound, a route written while the clock was ahead would stay valid for longer than 14 days.
TEST(ShareRoute, IsValidOnlyForItsPairingAndForFourteenDays) {
    const struct {
        const char* name;
        QString peer;
        double age;
        bool valid;
    } cases[] = {
        {"written now", kPeer, 0, true},
        {"14 days minus 1 s old", kPeer, ShareRoute::kLifetime - 1, true},
        {"exactly 14 days old", kPeer, ShareRoute::kLifetime, false},
        {"from the future", kPeer, -1, false},
        {"of another pairing", QStringLiteral("tavrin-vask-ffffffffffffffffffffffff"), 0, false},
    };
    for (const auto& c : cases) {
        const ShareRoute route{c.peer, QStringLiteral("10.0.0.2"), 5000, kNow - c.age};
        EXPECT_EQ(route.isValid(kPeer, kNow), c.valid) << c.name;
    }
}

// The host has to be a literal address, where IPv6 may carry a zone such as %eth0. A name gives no
// endpoint, so a cached route needs no name lookup.
TEST(ShareRoute, EndpointNeedsAnAddressAndAPort) {
    const auto endpoint = [](const char* host, std::uint16_t port) {
        return ShareRoute{kPeer, QString::fromLatin1(host), port, kNow}.endpoint();
    };
    EXPECT_EQ(endpoint("10.0.0.2", 5000),
              net::Endpoint(net::HostPort{*net::IPv4Address::parse(QStringLiteral("10.0.0.2")), 5000}));
    ASSERT_TRUE(endpoint("fe80::1%eth0", 5000));
    EXPECT_TRUE(endpoint("fe80::1%eth0", 5000)->hostPort()->host.ipv6());
    EXPECT_FALSE(endpoint("studio.local", 5000)) << "a host name";
    EXPECT_FALSE(endpoint("10.0.0.2", 0));
    EXPECT_FALSE(endpoint("", 5000));
}

TEST(ShareRoute, DecodingNeedsEveryKeyWithItsType) {
    const ShareRoute route{kPeer, QStringLiteral("10.0.0.2"), 5000, 800'000'000.25};
    EXPECT_EQ(decodeShareRoute(*encodeShareRoute(route)), route);
    EXPECT_EQ(decodeShareRoute(R"({"extra":[1],"updatedAt":1.5,"port":7,"host":"h","peer":"p"})"),
              (ShareRoute{QStringLiteral("p"), QStringLiteral("h"), 7, 1.5}));
    // In turn: a key is absent, the port exceeds 65535, the port is text, the top value is an
    // array, the object is cut off, and the data is empty. 70000 must not wrap round to 4464.
    for (const char* json : {R"({"peer":"p","host":"h","port":7})",
                             R"({"peer":"p","host":"h","port":70000,)"
                             R"("updatedAt":1})",
                             R"({"peer":"p","host":"h","port":"7","updatedAt":1})", "[]", "{", ""}) {
        EXPECT_FALSE(decodeShareRoute(json)) << json;
    }
}

// The application's link and the share tool on the phone, the desk's link with its share receiver.
class ShareRouteCache : public ::testing::Test {
protected:
    // Both devices store the same code, so their links share one key and service name. The pairing
    // is also copied to the share keychain, for the links made as the share tool.
    ShareRouteCache() {
        desk.bundle().setIdentifier(QStringLiteral("local.tavrin.desktop"));
        phone.storePairing(Role::Phone, kTestCode);
        desk.storePairing(Role::Mac, kTestCode);
        phoneItems.copyPairingToShareKeychain(key);
    }

    double wallNow() const { return scheduler.clock().wallTimeSinceReferenceDate(); }

    void storeRoute(const QByteArray& json) { ASSERT_TRUE(phoneItems.storeShareRouteData(json)); }
    void storeRoute(const QString& host, std::uint16_t port, double age) {
        storeRoute(*encodeShareRoute(ShareRoute{key.serviceName(), host, port, wallNow() - age}));
    }

    std::size_t dialsTo(const net::Endpoint& endpoint) const {
        return static_cast<std::size_t>(
            std::count(network.dialled().begin(), network.dialled().end(), endpoint));
    }

    // Later members are built from earlier ones: the network from the scheduler, the devices from
    // both, and phoneItems from the phone. Keep this order of declaration.
    const PairingKey key = *PairingKey::fromSaved(kTestCode);
    ManualScheduler scheduler;
    MemoryNetwork network{scheduler};
    Device phone{scheduler, network, QStringLiteral("Ana’s phone")};
    Device desk{scheduler, network, QStringLiteral("Studio Mac")};
    LinkKeychain phoneItems{phone.keychain(), phone.bundle(), QStringLiteral("phone"), true};
};

TEST_F(ShareRouteCache, TheDesksSharePortBecomesTheRouteTheShareToolDialsFirst) {
    auto deskLink = desk.makeLink(Role::Mac);
    auto app = phone.makeLink(Role::Phone);
    deskLink->setActive(true);
    app->setActive(true);
    scheduler.advance(3.0);
    ASSERT_EQ(app->status(), Status::Connected);
    const int sharePort = desk.defaults().integer(QStringLiteral("TavrinShareListenerPort"));
    ASSERT_GT(sharePort, 0);

    const auto stored = phoneItems.readShareRouteData();
    ASSERT_TRUE(stored);
    const auto route = decodeShareRoute(*stored);
    ASSERT_TRUE(route) << stored->toStdString();
    EXPECT_EQ(route->peer, key.serviceName());
    EXPECT_EQ(route->host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(route->port, sharePort);
    // Just 3.0 s of simulated time has passed in this test, so a greater age would mean a wrong
    // clock or reference date.
    EXPECT_LE(wallNow() - route->updatedAt, 3.0);

    // The record already holds the dials of the other links, so this count marks where the share
    // tool's own begin. The scheduler does not run before the check below, so the first dial has
    // to happen inside setActive().
    const auto dialsBefore = network.dialled().size();
    auto share = phone.makeLink(Role::Phone, true);
    share->setActive(true);
    ASSERT_GT(network.dialled().size(), dialsBefore);
    EXPECT_EQ(network.dialled()[dialsBefore], *route->endpoint()) << "before any browsing";
    scheduler.runDue();
    EXPECT_EQ(share->status(), Status::Connected);
    EXPECT_EQ(share->shareDestinationName(), QStringLiteral("Studio Mac"));
}

TEST_F(ShareRouteCache, TheAppCachesTheAnnouncedPortButNotPortZero) {
    auto app = phone.makeLink(Role::Phone);
    app->setActive(true);
    scheduler.advance(1.0);
    // The desk, played by the test.
    RawPeer peer(network, net::ServiceEndpoint{{key.serviceName(), QStringLiteral("_tavrin-vask._tcp")}, {}},
                 key.tlsSettings({}, desk.bundle()));
    scheduler.runDue();
    // Lengths are passed because the frames contain zero bytes, where a plain C string would end.
    peer.send(QByteArray("\x00\x02", 2));
    // Announces port 0. The frame must still be read to its full three bytes, or the pull frame
    // after it would be misread.
    peer.send(QByteArray("\x09\x00\x00", 3));
    peer.send(QByteArray("\x00\x05", 2));
    scheduler.runDue();
    EXPECT_EQ(app->receivedPull(), 3.0 / 254) << "the next frame was read";
    EXPECT_FALSE(phoneItems.readShareRouteData());

    // The port is sent high byte first: 0x13 * 256 + 0x88 = 4864 + 136 = 5000.
    peer.send(QByteArray("\x09\x13\x88", 3));
    scheduler.runDue();
    ASSERT_TRUE(phoneItems.readShareRouteData());
    const auto route = decodeShareRoute(*phoneItems.readShareRouteData());
    ASSERT_TRUE(route);
    EXPECT_EQ(route->port, 5000);
    EXPECT_EQ(route->host, QStringLiteral("127.0.0.1")) << "where the authenticated connection came from";
    EXPECT_EQ(app->status(), Status::Connected);
}

TEST_F(ShareRouteCache, OnlyAValidAddressRouteIsDialled) {
    const auto cached =
        net::Endpoint(net::HostPort{*net::IPv4Address::parse(QStringLiteral("127.0.0.1")), 47000});
    const struct {
        const char* name;
        QString host;
        double age;
        bool dialled;
    } cases[] = {
        {"14 days minus 1 s old", QStringLiteral("127.0.0.1"), ShareRoute::kLifetime - 1, true},
        {"exactly 14 days old", QStringLiteral("127.0.0.1"), ShareRoute::kLifetime, false},
        {"a host name", QStringLiteral("studio.local"), 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storeRoute(c.host, 47000, c.age);
        const auto dialsBefore = network.dialled().size();
        auto share = phone.makeLink(Role::Phone, true);
        share->setActive(true);
        // The size is compared first, so a tool that dialled nothing gives false instead of an
        // index past the end.
        const bool dialledFirst =
            network.dialled().size() > dialsBefore && network.dialled()[dialsBefore] == cached;
        EXPECT_EQ(dialledFirst, c.dialled);
    }
}

TEST_F(ShareRouteCache, ADamagedRouteIsIgnoredAndTheToolStillBrowses) {
    // The peer is the right one, so the route is refused for its absent fields and closing brace,
    // not for belonging to another pairing.
    storeRoute(QByteArray(R"({"peer":")") + key.serviceName().toUtf8() + R"(","host":"127.0.0.1")");
    auto deskLink = desk.makeLink(Role::Mac);
    deskLink->setActive(true);
    auto share = phone.makeLink(Role::Phone, true);
    share->setActive(true);
    scheduler.advance(2.0);
    EXPECT_EQ(share->status(), Status::Connected) << "found by browsing";
    // Dialling a cached route would show up as a host and port, which service endpoints do not
    // have.
    for (const auto& endpoint : network.dialled()) {
        EXPECT_FALSE(endpoint.hostPort()) << endpoint.description().toStdString();
    }
}

TEST_F(ShareRouteCache, TheCachedRouteIsTriedOncePerActivation) {
    // Nobody listens there: the attempt waits, is dropped as silent, and the tool goes on browsing.
    const auto cached =
        net::Endpoint(net::HostPort{*net::IPv4Address::parse(QStringLiteral("127.0.0.1")), 47000});
    storeRoute(QStringLiteral("127.0.0.1"), 47000, 0);
    auto share = phone.makeLink(Role::Phone, true);
    share->setActive(true);
    // Long enough for the silent attempt to be dropped and the service dialled, and for a wrong
    // second try at the route to show up.
    scheduler.advance(30.0);
    EXPECT_EQ(dialsTo(cached), 1u);
    ASSERT_EQ(network.dialled().size(), 2u);
    EXPECT_TRUE(network.dialled().back().service()) << "then the named service";

    // A new activation allows one more try, so the count goes from 1 to 2 and stays there for
    // another 30 s.
    share->setActive(false);
    share->setActive(true);
    scheduler.advance(30.0);
    EXPECT_EQ(dialsTo(cached), 2u);
}

} // namespace
} // namespace tavrin::link::test
