/*
 * Checks how raw browse results become the list of phones a user can pick from. `presence` builds
 * a well-formed announcement, and the tests then spoil or vary single fields before passing the
 * results to `nearbyPhones`. The first test covers filtering, sorting and naming; the second
 * covers what happens when one phone id turns up in two results. Ids and keys are derived from a
 * small number, so an expected value can be worked out from the call that made it.
 */
#include "ProofFixture.h"
#include "link/connection/PhonePeerDiscovery.h"
#include "pairing/NearbyPhones.h"

#include <gtest/gtest.h>

namespace tavrin::pairing {
namespace {

const QUuid kOwnId = QUuid::fromString(QStringLiteral("11111111-2222-3333-4444-555555555555"));

// The number is padded to four decimal digits, so `phoneId(2)` ends in 0002. The suffixes expected
// for shared names depend on this.
QUuid phoneId(int n) {
    return QUuid::fromString(QStringLiteral("AAAAAAAA-BBBB-CCCC-DDDD-00000000%1").arg(n, 4, 10, QLatin1Char('0')));
}

dnssd::BrowseResult presence(int n, const QString& name, std::optional<std::uint16_t> port = std::nullopt,
                             std::vector<QString> interfaces = {}, char keySeed = 0x41) {
    // Seed and number are added, so phones with different numbers get different keys, and one
    // number can get a second key through another seed: 0x41 + 1 is 0x42, 0x51 + 1 is 0x52.
    const auto key = testing::fixedKey(static_cast<char>(keySeed + n));
    const QString id = phoneId(n).toString(QUuid::WithoutBraces).toUpper();
    return dnssd::BrowseResult{{id, QStringLiteral("_tavrin-cube._tcp")},
                               presenceRecord(phoneId(n), name, key.publicKeyRaw(), port),
                               std::move(interfaces)};
}

std::vector<QString> names(const std::vector<NearbyPhone>& phones) {
    std::vector<QString> listed;
    for (const auto& phone : phones) {
        listed.push_back(phone.name);
    }
    return listed;
}

TEST(NearbyPhones, ListsPhonesInDisplayOrderAndTellsSharedNamesApart) {
    RefusedRecords refused;
    // Three results that must not be listed: the phone's own id, a record of the offer kind, and a
    // key of four characters, too short to hold a public key.
    auto own = presence(9, QStringLiteral("Me"));
    own.txt[QStringLiteral("instance")] = kOwnId.toString(QUuid::WithoutBraces);
    auto offer = presence(8, QStringLiteral("Offer"));
    offer.txt[QStringLiteral("kind")] = kOfferKind;
    auto broken = presence(7, QStringLiteral("Broken"));
    broken.txt[QStringLiteral("key")] = QStringLiteral("AAAA");
    const std::vector<dnssd::BrowseResult> results{
        presence(1, QStringLiteral("Anna 10")), presence(2, QStringLiteral("iPhone")), own, offer, broken,
        presence(3, QStringLiteral("anna 2")), presence(4, QStringLiteral("iPhone")), presence(5, QStringLiteral("Anna")),
    };
    // Sorting ignores case and compares numbers by value, so "anna 2" comes before "Anna 10". The
    // two phones called iPhone each get the last four digits of their id.
    EXPECT_EQ(names(nearbyPhones(results, kOwnId, refused)),
              (std::vector<QString>{QStringLiteral("Anna"), QStringLiteral("anna 2"), QStringLiteral("Anna 10"),
                                    QStringLiteral("iPhone \u00B7 0002"), QStringLiteral("iPhone \u00B7 0004")}));
}

TEST(NearbyPhones, MergesThePreviewRoutesOfOnePhoneSeenTwice) {
    RefusedRecords refused;
    const auto wifi = presence(1, QStringLiteral("Anna"), 50123, {QStringLiteral("wlan0")});
    auto direct = presence(1, QStringLiteral("Anna"), 50123, {QStringLiteral("awdl0")});
    // A different service name makes this a second service, while the id and the key in the record
    // still say it is the same phone.
    direct.service.name = QStringLiteral("other instance");
    const auto phones = nearbyPhones({wifi, direct}, kOwnId, refused);
    ASSERT_EQ(phones.size(), 1u);
    const auto& routes = phones[0].previewEndpoints;
    // The order is compared with what the discovery code itself yields for the joined routes, so
    // this line checks the merging; the count below is checked on its own.
    EXPECT_EQ(routes, link::PhonePeerDiscovery::orderedRoutes(
                          [&] {
                              auto all = link::PhonePeerDiscovery::routedEndpoints(wifi);
                              const auto more = link::PhonePeerDiscovery::routedEndpoints(direct);
                              all.insert(all.end(), more.begin(), more.end());
                              return all;
                          }()));
    EXPECT_EQ(routes.size(), 4u) << "two interface routes and two plain services";

    // The same id with another key is another announcement of the phone: the later one replaces it.
    const auto rekeyed = presence(1, QStringLiteral("Anna"), std::nullopt, {}, 0x51);
    const auto replaced = nearbyPhones({wifi, rekeyed}, kOwnId, refused);
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_EQ(replaced[0].key, testing::fixedKey(0x52).publicKeyRaw());
    EXPECT_TRUE(replaced[0].previewEndpoints.empty()) << "no preview announced";
}

} // namespace
} // namespace tavrin::pairing
