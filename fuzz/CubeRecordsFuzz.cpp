#include "pairing/CubeRecords.h"
#include "pairing/ProofFixture.h"
#include "platform/dnssd/Txt.h"
#include "support/FuzzCheck.h"
#include "support/FuzzInput.h"

#include <QUuid>
#include <cstddef>
#include <cstdint>
#include <variant>
#include <vector>

using namespace tavrin;
using namespace tavrin::pairing;

namespace {

// The reading phone: the offers seeded are aimed at it, and its pull requests are checked against them.
const QUuid kOwnId = QUuid::fromString(QStringLiteral("0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9"));
const QUuid kTargetId = QUuid::fromString(QStringLiteral("1B2C3D4E-5F60-4172-8394-A5B6C7D8E9FA"));

// What the peer sees of a record we publish: its entries on the wire, read back.
dnssd::TxtRecord published(const dnssd::TxtRecord& txt) {
    return dnssd::txtFromEntries(dnssd::txtEntries(txt));
}

void presence(const dnssd::TxtRecord& txt) {
    const auto reading = readNearbyPhone(txt, kOwnId);
    const auto* phone = std::get_if<NearbyPhone>(&reading);
    if (!phone) {
        return;
    }
    const auto again = readNearbyPhone(published(presenceRecord(phone->id, phone->name, phone->key, 50123)), kOwnId);
    TAVRIN_FUZZ_CHECK(std::holds_alternative<NearbyPhone>(again) && std::get<NearbyPhone>(again) == *phone);
}

OfferAdvert advertOf(const OfferRecord& offer, const QByteArray& targetKey) {
    OfferAdvert advert;
    advert.key = offer.key;
    advert.targetKey = targetKey;
    advert.height = offer.height;
    advert.pull = offer.pull;
    advert.pose = offer.pose;
    advert.port = 50123;
    advert.parkedAtUnix = offer.parkedAtUnix;
    advert.deadlineUnix = offer.deadlineUnix;
    advert.supportsLivePull = offer.supportsLivePull;
    advert.confirmsPairing = offer.confirmsPairing;
    advert.offersReverseFallback = offer.reversePull == ReversePull::Fallback;
    return advert;
}

void offer(const dnssd::TxtRecord& txt, const QByteArray& ownKey) {
    const auto reading = readOfferRecord(txt, kOwnId, ownKey);
    const auto* read = std::get_if<OfferReading>(&reading);
    if (!read) {
        return;
    }
    dnssd::TxtRecord again;
    if (const auto* live = std::get_if<OfferRecord>(read)) {
        again = offerRecord(live->phoneId, live->name, advertOf(*live, ownKey));
        // We only ever publish the fallback mode; a phone that prefers the reverse pull says "1".
        if (live->reversePull == ReversePull::Preferred) {
            again[QStringLiteral("reverse-pull")] = QStringLiteral("1");
        }
    } else {
        const auto& ended = std::get<EndedOffer>(*read);
        OfferAdvert advert;
        advert.key = ended.key;
        advert.targetKey = ownKey;
        advert.ended = ended.reason;
        const auto id = std::get<NearbyPhone>(readNearbyPhone(txt, kOwnId)).id;
        again = offerRecord(id, QStringLiteral("Zo\u00EB"), advert);
    }
    const auto reread = readOfferRecord(published(again), kOwnId, ownKey);
    TAVRIN_FUZZ_CHECK(std::holds_alternative<OfferReading>(reread) && std::get<OfferReading>(reread) == *read);
}

void pull(const dnssd::TxtRecord& txt, const QByteArray& offerKey, const NearbyPhone& target,
          const PairingProof& proof) {
    const auto reading = readPullRequest(txt, offerKey, target, proof);
    const auto* request = std::get_if<PullRequest>(&reading);
    if (!request) {
        return;
    }
    TAVRIN_FUZZ_CHECK(request->nonce.size() == kReverseNonceSize && request->port != 0);
    const auto again = readPullRequest(published(pullRecord(target.id, target.name, offerKey, target.key,
                                                            request->port,
                                                            proof.reverseRequest(request->nonce, request->port))),
                                       offerKey, target, proof);
    TAVRIN_FUZZ_CHECK(std::holds_alternative<PullRequest>(again) && std::get<PullRequest>(again) == *request);
}

} // namespace

// The first byte picks the reader (presence, offer, pull request); the rest is a TXT record's wire form.
// Offers are read by the phone with the fixture's target key; pull requests by the phone that made the
// fixture's offer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const testing::ProofPair keys;
    static const PairingProof proof = keys.giving();
    fuzz::FuzzInput input(data, size);
    const std::uint8_t reader = input.takeByte() % 3;
    std::vector<QByteArray> entries;
    while (!input.atEnd()) {
        entries.push_back(input.takeShortPiece());
    }
    const dnssd::TxtRecord txt = dnssd::txtFromEntries(entries);
    const QByteArray targetKey = keys.target.publicKeyRaw();
    switch (reader) {
    case 0: presence(txt); break;
    case 1: offer(txt, targetKey); break;
    default:
        pull(txt, keys.offer.publicKeyRaw(), NearbyPhone{kTargetId, QStringLiteral("Ana"), targetKey, {}}, proof);
        break;
    }
    return 0;
}
