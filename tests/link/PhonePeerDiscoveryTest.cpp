/*
 * Checks how a discovered phone becomes an ordered list of endpoints to try. Addresses hinted in
 * the TXT record come first, then the service on each interface, then the service with no
 * interface named. Hints are filtered strictly, since a bad entry is dropped without an error.
 */
#include "link/connection/PhonePeerDiscovery.h"

#include <gtest/gtest.h>

namespace tavrin::link {
namespace {

// The parse result is dereferenced unchecked, so pass valid address literals only.
net::Endpoint address(const char* host, std::uint16_t port) {
    return net::Endpoint(net::HostPort{*net::Host::parse(QString::fromLatin1(host)), port});
}

net::Endpoint service(const QString& interfaceName = {}) {
    return net::Endpoint(net::ServiceEndpoint{
        {QStringLiteral("tavrin-vask-00aa"), QStringLiteral("_tavrin-vask._tcp")}, interfaceName});
}

dnssd::TxtRecord txt(const char* lan4, const char* port) {
    return {{QStringLiteral("lan4"), QString::fromLatin1(lan4)},
            {QStringLiteral("port"), QString::fromLatin1(port)}};
}

TEST(PhonePeerDiscovery, HintsKeepTheFirstThreePrivateAddresses) {
    EXPECT_EQ(PhonePeerDiscovery::hintedRoutes(txt("10.0.0.5,,192.168.1.9,8.8.8.8,172.20.0.1", "5000")),
              (std::vector{address("10.0.0.5", 5000), address("192.168.1.9", 5000)}));
}

TEST(PhonePeerDiscovery, HintsNeedBothEntriesAndExactValues) {
    const struct {
        const char* lan4;
        const char* port;
        std::size_t routes;
    } cases[] = {{" 10.0.0.5", "5000", 0}, {"10.0.0.5", "0", 0},   {"10.0.0.5", "65536", 0},
                 {"10.0.0.5", "+80", 1},   {"10.0.0.5", " 80", 0}, {"10.0.0.5", "abc", 0},
                 {"172.15.0.1", "1", 0},   {"172.32.0.1", "1", 0}, {"172.16.0.1,172.31.255.255", "1", 2},
                 {"10.0.0", "1", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(PhonePeerDiscovery::hintedRoutes(txt(c.lan4, c.port)).size(), c.routes)
            << c.lan4 << " " << c.port;
    }
    EXPECT_TRUE(
        PhonePeerDiscovery::hintedRoutes({{QStringLiteral("lan4"), QStringLiteral("10.0.0.5")}}).empty());
}

TEST(PhonePeerDiscovery, OrderedRoutesDropRepeatsAndSortByPriority) {
    // The repeated service appears once, and goes last although it was given first.
    EXPECT_EQ(
        PhonePeerDiscovery::orderedRoutes({service(), address("10.0.0.2", 1), service(), address("::1", 1)}),
        (std::vector{address("::1", 1), address("10.0.0.2", 1), service()}));
}

TEST(PhonePeerDiscovery, RoutesOfAResultTryHintsThenInterfacesThenTheService) {
    // The interfaces are given as wlan0, eth0 and come out sorted by name, so the order of
    // discovery does not matter.
    dnssd::BrowseResult result{service().service()->service,
                               txt("10.0.0.7", "4000"),
                               {QStringLiteral("wlan0"), QStringLiteral("eth0")}};
    EXPECT_EQ(PhonePeerDiscovery::routedEndpoints(result),
              (std::vector{address("10.0.0.7", 4000), service(QStringLiteral("eth0")),
                           service(QStringLiteral("wlan0")), service()}));
}

} // namespace
} // namespace tavrin::link
