/*
 * Checks how single sightings of service instances are merged into browse results. A sighting is
 * identified by name, interface index and protocol, so one service may have several; the results
 * hold one entry per name, sorted, with the interface names collected from its sightings. TXT
 * records are set on single sightings, and the newest one still present stands for the name.
 */
#include "platform/dnssd/InstanceSet.h"

#include "Recorders.h"

#include <gtest/gtest.h>

namespace tavrin::dnssd {
namespace {

const QString kType = QStringLiteral("_tavrin-cube._tcp");
constexpr int kIPv4 = 0;
constexpr int kIPv6 = 1;

InstanceKey sighting(const char* name, int interfaceIndex, int protocol) {
    return {QString::fromLatin1(name), interfaceIndex, protocol};
}

TxtRecord record(const char* kind) {
    return {{QStringLiteral("kind"), QString::fromLatin1(kind)}};
}

BrowseResult result(const char* name, TxtRecord txt, std::vector<QString> interfaces) {
    return {{QString::fromLatin1(name), kType}, std::move(txt), std::move(interfaces)};
}

TEST(InstanceSet, SightingsOfANameMergeWithEachInterfaceOnceInTheOrderSeen) {
    InstanceSet set;
    // phone ends with wlan0 before eth0, the order seen and not that of the indices 3 and 2. The
    // second protocol on index 3 adds no second wlan0.
    set.add(sighting("phone", 3, kIPv6), QStringLiteral("wlan0"));
    set.add(sighting("phone", 2, kIPv4), QStringLiteral("eth0"));
    set.add(sighting("phone", 3, kIPv4), QStringLiteral("wlan0"));
    // A sighting without an interface name still counts as one, but adds nothing to the list.
    set.add(sighting("phone", 9, kIPv4), std::nullopt); // interface gone meanwhile
    set.add(sighting("mac", 2, kIPv4), QStringLiteral("eth0"));
    set.add(sighting("phone", 3, kIPv6), QStringLiteral("renamed")); // repeated: keeps its first place

    // mac was added after phone but comes first, because the results are sorted by name.
    EXPECT_EQ(set.results(kType, false),
              (std::vector{result("mac", {}, {QStringLiteral("eth0")}),
                           result("phone", {}, {QStringLiteral("wlan0"), QStringLiteral("eth0")})}));
}

TEST(InstanceSet, WithTxtANameShowsOnceResolvedWithItsNewestRecord) {
    InstanceSet set;
    set.add(sighting("phone", 2, kIPv4), QStringLiteral("eth0"));
    set.add(sighting("phone", 2, kIPv6), QStringLiteral("eth0"));
    // Neither sighting has a record yet, so the name is held back from a browser that wants TXT.
    EXPECT_TRUE(set.results(kType, true).empty());

    // One resolved sighting is enough to show the name, even though the other has no record.
    set.setTxt(sighting("phone", 2, kIPv6), record("phone"));
    EXPECT_EQ(set.results(kType, true),
              (std::vector{result("phone", record("phone"), {QStringLiteral("eth0")})}));

    // Newest means set last: the IPv4 sighting was added first, but its record arrives later and
    // replaces the one shown.
    set.setTxt(sighting("phone", 2, kIPv4), record("phone-offer"));
    EXPECT_EQ(set.results(kType, true),
              (std::vector{result("phone", record("phone-offer"), {QStringLiteral("eth0")})}));
    EXPECT_EQ(set.results(kType, false), (std::vector{result("phone", {}, {QStringLiteral("eth0")})}));
}

TEST(InstanceSet, RemovingSightingsLeavesWhatTheOthersSay) {
    InstanceSet set;
    set.add(sighting("phone", 2, kIPv4), QStringLiteral("eth0"));
    set.add(sighting("phone", 3, kIPv4), QStringLiteral("wlan0"));
    set.setTxt(sighting("phone", 2, kIPv4), record("phone"));
    set.setTxt(sighting("phone", 3, kIPv4), record("phone-pull"));

    // This sighting held the newest record and the only wlan0, so both go, and the older record of
    // the other sighting takes over.
    set.remove(sighting("phone", 3, kIPv4));
    EXPECT_EQ(set.results(kType, true),
              (std::vector{result("phone", record("phone"), {QStringLiteral("eth0")})}));

    set.remove(sighting("phone", 2, kIPv4));
    // Removing a sighting that is already gone has no effect.
    set.remove(sighting("phone", 2, kIPv4));
    EXPECT_TRUE(set.results(kType, false).empty());
}

} // namespace
} // namespace tavrin::dnssd
