/*
 * Writes presence, offer and pull records, spoils one field at a time and checks what the readers
 * make of them. A reading holds either the parsed result or a RecordProblem, whose quiet flag
 * separates records that concern another phone, or are the reader's own, from broken ones. A bad
 * field in an offer either refuses the record or falls back to a default. Pull requests must also
 * carry a tag that the offering side's proof accepts.
 */
#include "ProofFixture.h"
#include "pairing/CubeRecords.h"
#include "platform/dnssd/Txt.h"

#include <gtest/gtest.h>

namespace tavrin::pairing {
namespace {

using testing::ProofPair;

const QUuid kOwnId = QUuid::fromString(QStringLiteral("11111111-2222-3333-4444-555555555555"));
const QUuid kPeerId = QUuid::fromString(QStringLiteral("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"));

QString base64(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64());
}

// Points into the reading, or is null when the record was refused. The reading must outlive the
// pointer, so a temporary works only within the same full expression.
template <class T> const T* value(const RecordReading<T>& reading) {
    return std::get_if<T>(&reading);
}

// Compares the quiet flag exactly, so a quiet refusal fails a check that expects a loud one and
// the other way round.
template <class T> bool refused(const RecordReading<T>& reading, bool quietly = false) {
    const auto* why = std::get_if<RecordProblem>(&reading);
    return why && why->quiet == quietly && !why->reason.isEmpty();
}

// Changes its own copy, so one good record serves a whole table of cases. No text erases the key,
// whereas an empty QString keeps the key with an empty value.
dnssd::TxtRecord with(dnssd::TxtRecord txt, const QString& key, std::optional<QString> text) {
    if (text) {
        txt[key] = *text;
    } else {
        txt.erase(key);
    }
    return txt;
}

TEST(CubeRecords, PresenceRecordReadsBackAsTheNearbyPhone) {
    const ProofPair keys;
    const auto txt = presenceRecord(kPeerId, QStringLiteral("Anna"), keys.target.publicKeyRaw(), 50123);
    EXPECT_EQ(txt.at(QStringLiteral("instance")), QStringLiteral("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"));
    EXPECT_EQ(txt.at(QStringLiteral("kind")), kPresenceKind);
    EXPECT_EQ(txt.at(QStringLiteral("preview")), QStringLiteral("1"));
    EXPECT_EQ(txt.at(QStringLiteral("port")), QStringLiteral("50123"));
    EXPECT_FALSE(txt.contains(QStringLiteral("lan4")));
    EXPECT_FALSE(presenceRecord(kPeerId, {}, keys.target.publicKeyRaw(), std::nullopt).contains(QStringLiteral("port")));

    const auto phone = readNearbyPhone(txt, kOwnId);
    ASSERT_TRUE(value(phone));
    EXPECT_EQ(*value(phone), (NearbyPhone{kPeerId, QStringLiteral("Anna"), keys.target.publicKeyRaw(), {}}));
    EXPECT_TRUE(refused(readNearbyPhone(txt, kPeerId), true)) << "a phone never lists itself";
}

TEST(CubeRecords, PresenceFieldsThatFailAnyCheckDropTheRecord) {
    // The standard Base64 of this key must contain + or /. Without one, the URL-safe row below
    // would equal the good record's text and be accepted.
    const QByteArray key = ProofPair().target.publicKeyRaw();
    const auto good = presenceRecord(kPeerId, QStringLiteral("Anna"), key, std::nullopt);
    // The instance rows include braces, a last group of 13 digits, missing hyphens, a non-hex
    // digit and the nil UUID. The key must decode to exactly 32 bytes, so 31 and 33 both fail. Its
    // Base64 text is 44 characters ending in one =, and a variant that a lenient decoder would
    // still turn into bytes is refused too.
    const struct {
        const char* field;
        std::optional<QString> text;
    } cases[] = {
        {"instance", std::nullopt},
        {"instance", QString()},
        {"instance", QStringLiteral("{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}")},
        {"instance", QStringLiteral("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEEE")},
        {"instance", QStringLiteral("AAAAAAAABBBBCCCCDDDDEEEEEEEEEEEE")},
        {"instance", QStringLiteral("GAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE")},
        {"instance", QStringLiteral("00000000-0000-0000-0000-000000000000")},
        {"key", std::nullopt},
        {"key", QString()},
        {"key", base64(key.left(31))},
        {"key", base64(key + 'x')},
        {"key", base64(key).chopped(1)},                           // padding missing
        {"key", base64(key).insert(8, u' ')},                      // white space
        {"key", base64(key).replace(u'+', u'-').replace(u'/', u'_') + QStringLiteral("x")},
        {"key", QString::fromLatin1(key.toBase64(QByteArray::Base64UrlEncoding))},
        {"key", QStringLiteral("!!!!") + base64(key).mid(4)},
    };
    for (const auto& bad : cases) {
        EXPECT_TRUE(refused(readNearbyPhone(with(good, QString::fromLatin1(bad.field), bad.text), kOwnId)))
            << bad.field << " " << (bad.text ? bad.text->toStdString() : "(missing)");
    }
    // Hex digits may be lower case: the same UUID in small letters is accepted.
    EXPECT_TRUE(value(readNearbyPhone(with(good, QStringLiteral("instance"),
                                           QStringLiteral("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee")),
                                      kOwnId)));
}

TEST(CubeRecords, NamesAreCutToFortyEightCharactersOrDefault) {
    const QByteArray key = ProofPair().target.publicKeyRaw();
    const auto good = presenceRecord(kPeerId, QStringLiteral("Anna"), key, std::nullopt);
    const QString sixty = QString(60, u'n');
    // Turns each of the 50 letters into one flag of two code points, or four UTF-16 units. The cut
    // counts visible characters, so 48 flags keep 48 * 4 = 192 units; a cut at 48 units would
    // leave just 12 flags.
    const QString flags = QString(50, u'x').replace(QStringLiteral("x"), QStringLiteral("\U0001F1E9\U0001F1EA"));
    const struct {
        std::optional<QString> name;
        QString listed;
    } cases[] = {
        {std::nullopt, QStringLiteral("iPhone")},
        {QString(), QStringLiteral("iPhone")},
        {sixty, sixty.left(48)},
        {flags, flags.left(48 * 4)},
    };
    for (const auto& test : cases) {
        const auto phone = readNearbyPhone(with(good, QStringLiteral("name"), test.name), kOwnId);
        ASSERT_TRUE(value(phone));
        EXPECT_EQ(value(phone)->name, test.listed);
    }
    // Entries that are not UTF-8 never reach the reader: the name falls back, a key drops the record.
    const QByteArray keyEntry = "key=" + key.toBase64();
    const auto noName = dnssd::txtFromEntries({"instance=AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE", keyEntry, "name=\xff\xfe"});
    ASSERT_TRUE(value(readNearbyPhone(noName, kOwnId)));
    EXPECT_EQ(value(readNearbyPhone(noName, kOwnId))->name, QStringLiteral("iPhone"));
    // mid(5) skips "key=" and the first Base64 character, so the stray byte takes that character's
    // place and the length stays right.
    const auto noKey = dnssd::txtFromEntries({"instance=AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE", "key=\xff" + keyEntry.mid(5)});
    EXPECT_TRUE(refused(readNearbyPhone(noKey, kOwnId)));
}

class OfferRecords : public ::testing::Test {
protected:
    ProofPair keys;
    // The .125 fractions are exact in binary, so both times survive the trip through decimal text
    // and can be compared with ==. This initialiser reads keys, which must therefore be declared
    // first.
    OfferAdvert advert{keys.offer.publicKeyRaw(),
                       keys.target.publicKeyRaw(),
                       0.25,
                       0.5,
                       link::TavrinFilePreview::Pose{0.25, 0.75, 120, 1, -3.5},
                       50123,
                       1'800'000'000.125,
                       1'800'000'030.125,
                       std::nullopt};

    dnssd::TxtRecord record() const { return offerRecord(kPeerId, QStringLiteral("Anna"), advert); }
    RecordReading<OfferReading> read(const dnssd::TxtRecord& txt) const {
        return readOfferRecord(txt, kOwnId, keys.target.publicKeyRaw());
    }
    // Null for an ended offer as well as for a refused record; value() tells the two apart. The
    // pointer leads into the reading, which must stay alive.
    const OfferRecord* live(const RecordReading<OfferReading>& reading) const {
        const auto* offer = value(reading);
        return offer ? std::get_if<OfferRecord>(offer) : nullptr;
    }
};

TEST_F(OfferRecords, WrittenOffersReadBackWhole) {
    const auto txt = record();
    EXPECT_EQ(txt.at(QStringLiteral("parked")), QStringLiteral("1800000000.125"));
    EXPECT_EQ(txt.at(QStringLiteral("reverse-pull")), QStringLiteral("fallback"));
    EXPECT_FALSE(txt.contains(QStringLiteral("ended")));
    EXPECT_FALSE(txt.contains(QStringLiteral("lan4")));
    const auto reading = read(txt);
    ASSERT_TRUE(live(reading));
    // The pose's fourth value does not come back as written: 1 goes in and 1.1487179487179486
    // comes out. The edge case further down gets the same figure at width 1024, so it does not
    // follow the width.
    EXPECT_EQ(*live(reading), (OfferRecord{kPeerId, QStringLiteral("Anna"), keys.offer.publicKeyRaw(), 0.25,
                                           1'800'000'000.125, 1'800'000'030.125,
                                           link::TavrinFilePreview::Pose{0.25, 0.75, 120, 1.1487179487179486, -3.5},
                                           0.5, true, true, ReversePull::Fallback}));

    advert.ended = DepartureReason::Declined;
    const auto ended = read(record());
    ASSERT_TRUE(value(ended));
    EXPECT_EQ(std::get<EndedOffer>(*value(ended)), (EndedOffer{keys.offer.publicKeyRaw(), DepartureReason::Declined}));
}

// Covers another target key, no target at all, and a reader that has the sender's own id. A
// missing target counts as not for us, so it stays quiet where a missing y is loud.
TEST_F(OfferRecords, OffersForOthersAreIgnoredQuietly) {
    EXPECT_TRUE(refused(read(with(record(), QStringLiteral("target"), base64(keys.offer.publicKeyRaw()))), true));
    EXPECT_TRUE(refused(read(with(record(), QStringLiteral("target"), std::nullopt)), true));
    EXPECT_TRUE(refused(readOfferRecord(record(), kPeerId, keys.target.publicKeyRaw()), true));
}

TEST_F(OfferRecords, RequiredFieldsThatFailDropTheRecord) {
    // These records are addressed to the reader, so the refusals must be loud. The bounds of y are
    // inclusive: -0.01 and 1.01 fail, while 0 and 1 pass after the loop. Deadlines must be finite,
    // and 1e400 is beyond the range of a double.
    const struct {
        const char* field;
        std::optional<QString> text;
    } cases[] = {
        {"key", base64(keys.offer.publicKeyRaw().left(31))},
        {"key", base64(keys.offer.publicKeyRaw() + 'x')},
        {"instance", QStringLiteral("not-a-uuid")},
        {"y", std::nullopt},
        {"y", QStringLiteral("-0.01")},
        {"y", QStringLiteral("1.01")},
        {"y", QStringLiteral("nan")},
        {"y", QStringLiteral(" 0.5")},
        {"y", QString()},
        {"deadline", std::nullopt},
        {"deadline", QStringLiteral("nan")},
        {"deadline", QStringLiteral("inf")},
        {"deadline", QStringLiteral("1e400")},
        {"deadline", QStringLiteral("soon")},
        // A phone whose control tags are not bound to a connection challenge: its tags would not check.
        {"challenge", std::nullopt},
        {"challenge", QStringLiteral("0")},
        {"challenge", QStringLiteral("2")},
    };
    for (const auto& bad : cases) {
        EXPECT_TRUE(refused(read(with(record(), QString::fromLatin1(bad.field), bad.text))))
            << bad.field << " " << (bad.text ? bad.text->toStdString() : "(missing)");
    }
    EXPECT_TRUE(live(read(with(record(), QStringLiteral("y"), QStringLiteral("0")))));
    EXPECT_TRUE(live(read(with(record(), QStringLiteral("y"), QStringLiteral("1")))));
}

TEST_F(OfferRecords, OptionalFieldsFallBackOneByOne) {
    // A bad pull becomes 0.84, but 0 is valid and must not pass for a missing one. A parked time
    // that is past the deadline, infinite or absent becomes the deadline less 30 s: 1800000030.125
    // - 30 = 1800000000.125. That is also the fixture's own parked value, so changing either time
    // in advert affects these rows.
    const struct {
        const char* field;
        std::optional<QString> text;
        double pull;
        double parkedAt;
        // The pose is all or nothing: one component that is missing or out of range drops it
        // whole, while the offer stays live.
        bool hasPose;
    } cases[] = {
        {"pull", QStringLiteral("1.5"), 0.84, 1'800'000'000.125, true},
        {"pull", QStringLiteral("lots"), 0.84, 1'800'000'000.125, true},
        {"pull", std::nullopt, 0.84, 1'800'000'000.125, true},
        {"pull", QStringLiteral("0"), 0, 1'800'000'000.125, true},
        {"parked", QStringLiteral("1800000031"), 0.5, 1'800'000'000.125, true},
        {"parked", QStringLiteral("inf"), 0.5, 1'800'000'000.125, true},
        {"parked", std::nullopt, 0.5, 1'800'000'000.125, true},
        {"depth", QStringLiteral("2"), 0.5, 1'800'000'000.125, false},
        {"width", QStringLiteral("0.5"), 0.5, 1'800'000'000.125, false},
        {"angle", std::nullopt, 0.5, 1'800'000'000.125, false},
    };
    for (const auto& test : cases) {
        const auto reading = read(with(record(), QString::fromLatin1(test.field), test.text));
        const auto* offer = live(reading);
        ASSERT_TRUE(offer) << test.field;
        EXPECT_EQ(offer->pull, test.pull) << test.field;
        EXPECT_EQ(offer->parkedAtUnix, test.parkedAt) << test.field;
        EXPECT_EQ(offer->pose.has_value(), test.hasPose) << test.field;
    }
    // The limits themselves are allowed: depth 1, width 1024 and angle -15.
    const auto edges = with(with(with(record(), QStringLiteral("depth"), QStringLiteral("1")), QStringLiteral("width"),
                                 QStringLiteral("1024")),
                            QStringLiteral("angle"), QStringLiteral("-15"));
    EXPECT_EQ(live(read(edges))->pose, (link::TavrinFilePreview::Pose{0.25, 1, 1024, 1.1487179487179486, -15}));
    EXPECT_TRUE(live(read(with(record(), QStringLiteral("ended"), QStringLiteral("gone")))))
        << "an unknown end reason reads as a live offer";
}

TEST_F(OfferRecords, ReversePullNeedsBothFlags) {
    // Both support flags must be exactly 1 before the reverse-pull text counts. Then 1 means
    // preferred, "fallback" means fallback, and the unknown text "yes" means unavailable.
    const struct {
        std::optional<QString> livePull, confirmation, reverse;
        ReversePull mode;
    } cases[] = {
        {QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), ReversePull::Preferred},
        {QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("fallback"), ReversePull::Fallback},
        {QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("yes"), ReversePull::Unavailable},
        {QStringLiteral("1"), std::nullopt, QStringLiteral("1"), ReversePull::Unavailable},
        {QStringLiteral("true"), QStringLiteral("1"), QStringLiteral("1"), ReversePull::Unavailable},
    };
    for (const auto& test : cases) {
        auto txt = with(with(with(record(), QStringLiteral("live-pull"), test.livePull),
                             QStringLiteral("pairing-confirmation"), test.confirmation),
                        QStringLiteral("reverse-pull"), test.reverse);
        const auto reading = read(txt);
        ASSERT_TRUE(live(reading));
        EXPECT_EQ(live(reading)->reversePull, test.mode);
        // Live pull follows its own flag alone: the fourth row lacks the confirmation and still
        // supports it, while "true" in the fifth does not count as 1.
        EXPECT_EQ(live(reading)->supportsLivePull, test.livePull == QStringLiteral("1"));
    }
}

class PullRequests : public ::testing::Test {
protected:
    ProofPair keys;
    // The reader holds the giving side's proof while record() uses the receiving side's, so a good
    // read also shows that the two sides agree.
    PairingProof proof = keys.giving();
    NearbyPhone target{kPeerId, QStringLiteral("Anna"), keys.target.publicKeyRaw(), {}};
    QByteArray nonce = QByteArray::fromHex("a0a1a2a3a4a5a6a7a8a9aaab");

    // The port goes in twice, as a plain field and inside the request, and the two must agree.
    dnssd::TxtRecord record(std::uint16_t port = 50123) const {
        return pullRecord(kPeerId, QStringLiteral("Anna"), keys.offer.publicKeyRaw(), keys.target.publicKeyRaw(),
                          port, keys.receiving().reverseRequest(nonce, port));
    }
    RecordReading<PullRequest> read(const dnssd::TxtRecord& txt) const {
        return readPullRequest(txt, keys.offer.publicKeyRaw(), target, proof);
    }
};

TEST_F(PullRequests, ValidRequestsGiveTheirNonceAndPort) {
    const auto request = read(record());
    ASSERT_TRUE(value(request));
    EXPECT_EQ(*value(request), (PullRequest{nonce, 50123}));
    EXPECT_EQ(record().at(QStringLiteral("kind")), kPullKind);
}

TEST_F(PullRequests, RequestsForAnotherOfferOrPhoneOrThatDoNotCheckAreIgnored) {
    const QByteArray goodRequest = keys.receiving().reverseRequest(nonce, 50123);
    // A tag over the same nonce and port, but made for the ReversePull message instead of a
    // request. The bytes c3 cb are the port in big-endian order: 195 * 256 + 203 = 50123.
    const QByteArray pullTag = nonce + keys.receiving().token(PairingMessage::ReversePull, nonce + "\xc3\xcb");
    const QByteArray otherPort = keys.receiving().reverseRequest(nonce, 50124);
    // A mismatch of the offer key or the phone's key is quiet, since the request then belongs to
    // someone else; the other faults are loud. The ports 65536 and 70000 would wrap to 0 and 4464
    // if they were cut to 16 bits.
    const struct {
        const char* field;
        std::optional<QString> text;
        bool quietly;
    } cases[] = {
        {"offer", base64(keys.target.publicKeyRaw()), true},
        {"key", base64(keys.offer.publicKeyRaw()), true},
        {"instance", QStringLiteral("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEF"), false},
        {"port", QStringLiteral("0"), false},
        {"port", QStringLiteral("65536"), false},
        {"port", QStringLiteral("70000"), false},
        {"port", QStringLiteral("-1"), false},
        {"port", QString(), false},
        {"request", base64(goodRequest.left(43)), false},
        {"request", base64(goodRequest + 'x'), false},
        {"request", base64(pullTag), false},
        {"request", base64(otherPort), false},
        {"request", QStringLiteral("====") + base64(goodRequest).mid(4), false},
    };
    for (const auto& bad : cases) {
        EXPECT_TRUE(refused(read(with(record(), QString::fromLatin1(bad.field), bad.text)), bad.quietly))
            << bad.field << " " << (bad.text ? bad.text->toStdString() : "(missing)");
    }
    // A valid request of the same phone for another offer of ours does not check under this offer's proof.
    const auto otherOffer = testing::fixedKey(0x21);
    // Derived with the target's private key, so the replayed request comes from the right phone
    // and is well formed; what differs is the offer.
    const auto otherProof = *PairingProof::derive(keys.target, otherOffer.publicKeyRaw(), otherOffer.publicKeyRaw(),
                                                  keys.target.publicKeyRaw());
    auto replay = record();
    replay[QStringLiteral("request")] = base64(otherProof.reverseRequest(nonce, 50123));
    EXPECT_TRUE(refused(read(replay)));
}

} // namespace
} // namespace tavrin::pairing
