/*
 * Checks the conversions between Avahi's C types and the Qt-based ones used by the discovery code:
 * TXT lists in both directions, and addresses to QHostAddress. The order of TXT strings matters
 * throughout, because an Avahi list grows at its head.
 */
#include "platform/dnssd/AvahiConvert.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>

namespace tavrin::dnssd {
namespace {

TEST(AvahiConvert, TxtListsAreReadHeadFirstAndPublishedInKeyOrder) {
    // A received list holds the strings in wire order from its head; avahi_string_list_add puts in front.
    AvahiStringList* received = avahi_string_list_add(nullptr, "port=2");
    received = avahi_string_list_add(received, "port=1");
    received = avahi_string_list_add(received, "kind=phone");
    // From its head the list reads kind=phone, port=1, port=2. Of a repeated key the first string
    // counts, so port is 1.
    EXPECT_EQ(avahi::txtRecord(received), (TxtRecord{{QStringLiteral("kind"), QStringLiteral("phone")},
                                                     {QStringLiteral("port"), QStringLiteral("1")}}));
    // Reading does not take over the list, so the test still has to free it.
    avahi_string_list_free(received);

    const TxtRecord txt{{QStringLiteral("v"), QStringLiteral("1")},
                        {QStringLiteral("kind"), QStringLiteral("mac")}};
    const auto published = avahi::txtList(txt);
    // Avahi sends the strings in the order they were added, which is the reverse of the list's.
    std::vector<QByteArray> strings;
    // Walking from the head meets v=1 and then kind=mac; inserting each at the front turns this
    // back into the order of adding.
    for (auto* item = published.get(); item != nullptr; item = avahi_string_list_get_next(item)) {
        strings.insert(strings.begin(),
                       QByteArray(reinterpret_cast<const char*>(avahi_string_list_get_text(item)),
                                  static_cast<qsizetype>(avahi_string_list_get_size(item))));
    }
    EXPECT_EQ(strings, (std::vector<QByteArray>{"kind=mac", "v=1"}));
}

TEST(AvahiConvert, AddressesKeepTheirBytesAndLinkLocalOnesGetTheirInterface) {
    const auto loopback = static_cast<AvahiIfIndex>(if_nametoindex("lo"));
    // if_nametoindex returns 0 when there is no such interface.
    ASSERT_GT(loopback, 0);

    AvahiAddress v4{};
    v4.proto = AVAHI_PROTO_INET;
    ASSERT_EQ(inet_pton(AF_INET, "10.231.0.1", &v4.data.ipv4.address), 1);
    EXPECT_EQ(avahi::hostAddress(v4, loopback), QHostAddress(QStringLiteral("10.231.0.1")));

    AvahiAddress linkLocal{};
    linkLocal.proto = AVAHI_PROTO_INET6;
    ASSERT_EQ(inet_pton(AF_INET6, "fe80::1", linkLocal.data.ipv6.address), 1);
    // A link-local address is only meaningful together with its interface, so the name is attached
    // as the scope.
    EXPECT_EQ(avahi::hostAddress(linkLocal, loopback).toString(), QStringLiteral("fe80::1%lo"));

    AvahiAddress global{};
    global.proto = AVAHI_PROTO_INET6;
    ASSERT_EQ(inet_pton(AF_INET6, "2001:db8::1", global.data.ipv6.address), 1);
    // The same interface is passed here, but a global address must stay without a scope.
    EXPECT_EQ(avahi::hostAddress(global, loopback).toString(), QStringLiteral("2001:db8::1"));
}

} // namespace
} // namespace tavrin::dnssd
