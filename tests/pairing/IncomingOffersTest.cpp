/*
 * Feeds browse results to an IncomingOffers book and checks which offers it lists, reports as
 * ended or goes on ignoring. The caller passes the time and its own pairing state in a context
 * with each read, so the tests need no clock. The book remembers dismissed offers between calls,
 * which makes the order of reads matter. Between reads, expire() removes lapsed offers from a list
 * that the caller holds.
 */
#include "ProofFixture.h"
#include "link/connection/PhonePeerDiscovery.h"
#include "pairing/IncomingOffers.h"

#include <gtest/gtest.h>

namespace tavrin::pairing {
namespace {

const QUuid kOwnId = QUuid::fromString(QStringLiteral("11111111-2222-3333-4444-555555555555"));
const QUuid kPeerId = QUuid::fromString(QStringLiteral("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"));
constexpr double kNow = 1'800'000'000;

class IncomingOffersTest : public ::testing::Test {
protected:
    crypto::X25519PrivateKey own = testing::fixedKey(0x41);
    IncomingOffers book;

    // An offer record aimed at this phone whose key starts with `first`.
    dnssd::BrowseResult offer(char first, double deadline = kNow + 20, std::vector<QString> interfaces = {},
                              std::optional<DepartureReason> ended = std::nullopt) const {
        QByteArray key = testing::fixedKey(0x01).publicKeyRaw();
        // The first byte sets both the identity of the offer and its place in the sorted list.
        key[0] = first;
        OfferAdvert advert{key, own.publicKeyRaw(), 0.5, 0.5, std::nullopt, 50000, deadline - 30, deadline, ended};
        // Goes through unsigned char so that 0xF0 gives offer-240 even where char is signed.
        return dnssd::BrowseResult{{QStringLiteral("offer-%1").arg(int(static_cast<unsigned char>(first))),
                                    QStringLiteral("_tavrin-cube._tcp")},
                                   offerRecord(kPeerId, QStringLiteral("Anna"), advert), std::move(interfaces)};
    }
    static QByteArray keyOf(const dnssd::BrowseResult& result) {
        return QByteArray::fromBase64(result.txt.at(QStringLiteral("key")).toLatin1());
    }
    IncomingOffers::Context context(double now = kNow) const { return {kOwnId, own.publicKeyRaw(), {}, {}, now}; }
};

TEST_F(IncomingOffersTest, ListsValidOffersByUnsignedKeyWithExpiryCappedAtThirtySeconds) {
    auto foreign = offer(0x22);
    foreign.txt[QStringLiteral("target")] = QString::fromLatin1(testing::fixedKey(0x21).publicKeyRaw().toBase64());
    auto broken = offer(0x33);
    broken.txt.erase(QStringLiteral("y"));
    // The highest key goes in first and must come out last. As a signed byte 0xF0 would be -16 and
    // sort ahead of 0x01.
    const auto pass = book.read({offer(static_cast<char>(0xF0), kNow + 600), foreign, broken, offer(0x01)}, context());
    ASSERT_EQ(pass.offers.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(pass.offers[0].key()[0]), 0x01);
    EXPECT_EQ(static_cast<unsigned char>(pass.offers[1].key()[0]), 0xF0);
    EXPECT_EQ(pass.offers[0].expiresAt, kNow + 20);
    EXPECT_EQ(pass.offers[1].expiresAt, kNow + 30) << "a far deadline is capped 30 s after the reading";
    EXPECT_TRUE(pass.ended.empty());

    EXPECT_TRUE(book.read({offer(0x01)}, IncomingOffers::Context{kOwnId, {}, {}, {}, kNow}).offers.empty())
        << "without a presence key nothing is read";
}

TEST_F(IncomingOffersTest, EndedAndLapsedOffersAreIgnoredForSixtySeconds) {
    const auto ended = offer(0x01, kNow + 20, {}, DepartureReason::Declined);
    // A deadline equal to the current time counts as lapsed.
    const auto lapsed = offer(0x02, kNow);
    const auto pass = book.read({ended, lapsed}, context());
    EXPECT_TRUE(pass.offers.empty());
    EXPECT_EQ(pass.ended, (std::map<QByteArray, DepartureReason>{{keyOf(ended), DepartureReason::Declined},
                                                                  {keyOf(lapsed), DepartureReason::Expired}}));
    // A record without "ended" does not bring the offer back within the 60 s.
    EXPECT_TRUE(book.read({offer(0x01, kNow + 80)}, context(kNow + 59.9)).offers.empty());
    // With a deadline of kNow + 80 the offer has 20 s left here, so the 60 s of ignoring is what
    // hid it a moment earlier.
    EXPECT_EQ(book.read({offer(0x01, kNow + 80)}, context(kNow + 60)).offers.size(), 1u);

    // A lapsed deadline does not drop the offer being pulled.
    IncomingOffers pulling;
    // This book is a new one because the first has already dismissed the lapsed key.
    auto withPull = context();
    withPull.pullingKey = keyOf(lapsed);
    EXPECT_EQ(pulling.read({lapsed}, withPull).offers.size(), 1u);
}

TEST_F(IncomingOffersTest, RecordsOfOneOfferMergeRoutesOnlyAtEqualExpiry) {
    const auto wifi = offer(0x01, kNow + 20, {QStringLiteral("wlan0")});
    auto direct = offer(0x01, kNow + 20, {QStringLiteral("awdl0")});
    direct.service.name = QStringLiteral("again");
    const auto merged = book.read({wifi, direct}, context());
    ASSERT_EQ(merged.offers.size(), 1u);
    // Each record gives two routes, one for its interface and one for the plain service, and the
    // service names differ, so 2 + 2 = 4.
    EXPECT_EQ(merged.offers[0].routes.size(), 4u);

    auto later = offer(0x01, kNow + 25, {QStringLiteral("awdl0")});
    later.service.name = QStringLiteral("later");
    // Both orders are read, so the later expiry must win by its value and not by arrival. The
    // routes of the earlier record are dropped.
    for (const auto& order : {std::vector{wifi, later}, std::vector{later, wifi}}) {
        const auto pass = book.read(order, context());
        ASSERT_EQ(pass.offers.size(), 1u);
        EXPECT_EQ(pass.offers[0].expiresAt, kNow + 25);
        EXPECT_EQ(pass.offers[0].routes, link::PhonePeerDiscovery::routedEndpoints(later));
    }
}

TEST_F(IncomingOffersTest, ARestoringOfferStandsInUntilARecordPromisesMore) {
    const auto stored = book.read({offer(0x01, kNow + 20)}, context()).offers.at(0);
    auto restoring = context(kNow + 5);
    restoring.restoring = stored;
    // An older record (earlier expiry) and no record at all both keep the stored offer.
    for (const auto& results : {std::vector{offer(0x01, kNow + 10)}, std::vector<dnssd::BrowseResult>{}}) {
        const auto pass = book.read(results, restoring);
        EXPECT_TRUE(pass.keepsRestoring);
        EXPECT_EQ(pass.offers, std::vector{stored});
    }
    // The new expiry of kNow + 30 beats the stored kNow + 20 and stays below the cap, which is now
    // + 30 = kNow + 35.
    const auto fresher = book.read({offer(0x01, kNow + 30)}, restoring);
    EXPECT_FALSE(fresher.keepsRestoring);
    ASSERT_EQ(fresher.offers.size(), 1u);
    EXPECT_EQ(fresher.offers[0].expiresAt, kNow + 30);
    // Once lapsed it is no longer shown.
    restoring.now = kNow + 20;
    EXPECT_TRUE(book.read({}, restoring).offers.empty());
}

TEST_F(IncomingOffersTest, TheTimerExpiresAllButTheExcludedOffer) {
    auto offers = book.read({offer(0x01, kNow + 10), offer(0x02, kNow + 20)}, context()).offers;
    const QByteArray first = offers[0].key();
    EXPECT_EQ(IncomingOffers::earliestExpiry(offers, std::nullopt), kNow + 10);
    EXPECT_EQ(IncomingOffers::earliestExpiry(offers, first), kNow + 20);
    book.expire(offers, std::nullopt, kNow + 9.999);
    EXPECT_EQ(offers.size(), 2u);
    // Expiry is exact, one millisecond after the check that kept both. It also dismisses the key,
    // so a record still being advertised does not bring the offer straight back.
    book.expire(offers, std::nullopt, kNow + 10);
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_TRUE(book.isDismissed(first));
    // The excluded offer stays although it lapsed five seconds ago. With no other offer left,
    // there is no next expiry to wait for.
    book.expire(offers, offers[0].key(), kNow + 25);
    EXPECT_EQ(offers.size(), 1u);
    EXPECT_FALSE(IncomingOffers::earliestExpiry(offers, offers[0].key()));
}

} // namespace
} // namespace tavrin::pairing
