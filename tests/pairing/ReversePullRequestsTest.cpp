/*
 * Checks how ReversePullRequests picks, from browsed service records, the one request the giving
 * phone should dial back. The fixture publishes records as the receiving phone would, with a proof
 * from its side of the key pair, and next() checks them with the giving side's proof. The object
 * under test remembers which nonces it has handed out, so the order of the next() calls within a
 * test matters until reset() clears that memory.
 */
#include "ProofFixture.h"
#include "link/connection/PhonePeerDiscovery.h"
#include "pairing/ReversePullRequests.h"

#include <gtest/gtest.h>

namespace tavrin::pairing {
namespace {

using testing::ProofPair;

const QUuid kTargetId = QUuid::fromString(QStringLiteral("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"));

class ReversePullRequestsTest : public ::testing::Test {
protected:
    ProofPair keys;
    NearbyPhone target{kTargetId, QStringLiteral("Ben"), keys.target.publicKeyRaw(), {}};
    ReversePullRequests requests;

    // The nonce is one byte repeated, so records made with the same nonceByte are the same request
    // even under another service name or interface. The port is given twice, in the record and
    // inside the proof, and the two must agree.
    dnssd::BrowseResult request(char nonceByte, std::vector<QString> interfaces = {}, QString service = {}) const {
        const QByteArray nonce(kReverseNonceSize, nonceByte);
        return dnssd::BrowseResult{
            {service.isEmpty() ? QStringLiteral("pull-%1").arg(int(nonceByte)) : service,
             QStringLiteral("_tavrin-cube._tcp")},
            pullRecord(kTargetId, QStringLiteral("Ben"), keys.offer.publicKeyRaw(), keys.target.publicKeyRaw(), 50123,
                       keys.receiving().reverseRequest(nonce, 50123)),
            std::move(interfaces)};
    }
    std::optional<ReverseDial> next(const std::vector<dnssd::BrowseResult>& results) {
        return requests.next(results, keys.offer.publicKeyRaw(), target, keys.giving());
    }
};

TEST_F(ReversePullRequestsTest, EachRequestIsDialledOnceOverTheRoutesOfAllItsRecords) {
    const auto wifi = request(1, {QStringLiteral("wlan0")});
    const auto direct = request(1, {QStringLiteral("awdl0")}, QStringLiteral("again"));
    // Its port is changed to 0 after the proof was made for 50123, so the record has to be passed
    // over although it comes first in the list.
    auto broken = request(2);
    broken.txt[QStringLiteral("port")] = QStringLiteral("0");
    const auto dial = next({broken, wifi, direct});
    ASSERT_TRUE(dial);
    EXPECT_EQ(dial->nonce, QByteArray(kReverseNonceSize, 1));
    // The expected routes are those of both records joined in browse order and then sorted, as one
    // dial must cover each way to reach the phone.
    auto routes = link::PhonePeerDiscovery::routedEndpoints(wifi);
    const auto more = link::PhonePeerDiscovery::routedEndpoints(direct);
    routes.insert(routes.end(), more.begin(), more.end());
    EXPECT_EQ(dial->routes, link::PhonePeerDiscovery::orderedRoutes(routes));

    EXPECT_FALSE(next({wifi, direct, broken})) << "no second dial of the same request";
    // The request with nonce 1 is still listed and is skipped as already dialled, so the choice
    // falls on nonce 3.
    const auto fresh = next({wifi, request(3)});
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->nonce, QByteArray(kReverseNonceSize, 3));

    requests.reset();
    EXPECT_TRUE(next({wifi})) << "a new offer dials again";
}

TEST_F(ReversePullRequestsTest, RequestsForAnotherOfferOrPhoneAreNeverDialled) {
    // Each record starts out valid and has a single field replaced, so each refusal is down to
    // that field alone: the offer key, the target's instance id or the record kind.
    auto otherOffer = request(1);
    otherOffer.txt[QStringLiteral("offer")] = QString::fromLatin1(testing::fixedKey(0x21).publicKeyRaw().toBase64());
    auto otherPhone = request(2);
    otherPhone.txt[QStringLiteral("instance")] = QStringLiteral("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEF");
    auto offerRecordInstead = request(3);
    offerRecordInstead.txt[QStringLiteral("kind")] = kOfferKind;
    EXPECT_FALSE(next({otherOffer, otherPhone, offerRecordInstead}));
}

} // namespace
} // namespace tavrin::pairing
