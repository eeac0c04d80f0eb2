/*
 * Pins down what a pairing code turns into: a discovery service name, a pre-shared key with its
 * identity, and the TLS settings for a connection. Both ends of a link have to derive equal values
 * from the same code, so the tests hold fixed lengths and vectors besides comparing results with
 * each other. A code enters through fromSaved or pin, which return an optional, and the resulting
 * key then answers for names, key bytes and tlsSettings. The last two tests bring in the Bundle,
 * because the file versions offered on a desktop link depend on whether the build counts as the
 * release one.
 */
#include "link/pairing/PairingKey.h"

#include "link/protocol/Constants.h"
#include "platform/settings/Bundle.h"

#include <gtest/gtest.h>

namespace tavrin::link {
namespace {

// Holds 32 lower-case hex digits, one of the two accepted lengths; left(24) of it gives the other.
// The bad codes below are made from it by cutting, extending or changing case.
const QString kCode = QStringLiteral("0123456789abcdef0123456789abcdef");

// Lengths are counted without a terminator: 14 and 19 are the sizes of tavrin-vask-v1 and
// tavrin-vask-pair-v1, the identities expected further down. A label edited on one side only would
// no longer match the other device, so a failure here means a break in compatibility and not just
// a number to update.
TEST(Constants, HaveTheLengthsEveryDeviceAgreesOn) {
    EXPECT_EQ(constants::kDiscoveryLabel.size(), 25u);
    EXPECT_EQ(constants::kDiscoveryLabel.back(), ':');
    EXPECT_EQ(constants::kPskLabel.size(), 18u);
    EXPECT_EQ(constants::kPinPskLabel.size(), 23u);
    EXPECT_EQ(constants::kReleaseBundleIdentifier.size(), 18u);
    EXPECT_EQ(constants::kPushEntitlementsPath.size(), 31u);
    // The two must differ, or a request could be taken for its own answer.
    EXPECT_NE(constants::kForgetRequest, constants::kForgetReply);
    EXPECT_EQ(constants::kPskIdentity.size(), 14u);
    EXPECT_EQ(constants::kPinPskIdentity.size(), 19u);
    EXPECT_EQ(constants::kCubeKeySalt.size(), 23u);
    EXPECT_EQ(constants::kCubePhoneToMacLabel.size(), 5u);
    EXPECT_EQ(constants::kCubeMacToPhoneLabel.size(), 3u);
    EXPECT_EQ(constants::kCubePairingLabel.size(), 7u);
    EXPECT_EQ(constants::kPhonePairingSalt.size(), 14u);
}

// Length and alphabet are separate conditions. Codes of 31 and 33 characters fail on length, while
// the upper-case code and those ending in a space or g have the right 32 characters and fail on
// content. An empty code gives no key.
TEST(PairingKey, AcceptsOnlyLowerCaseHexOf32Or24Characters) {
    const struct {
        QString code;
        bool valid;
    } cases[] = {
        {kCode, true},
        {kCode.left(24), true},
        {kCode.left(31), false},
        {kCode + QStringLiteral("0"), false},
        {QString(), false},
        {kCode.toUpper(), false},
        {kCode.left(31) + QStringLiteral(" "), false},
        {kCode.left(31) + QStringLiteral("g"), false},
        {kCode.left(30) + QStringLiteral("é"), false}, // 32 UTF-8 bytes but not hex
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PairingKey::fromSaved(c.code).has_value(), c.valid) << c.code.toStdString();
    }
}

TEST(PairingKey, DerivesAStableServiceNameAndKey) {
    const auto key = PairingKey::fromSaved(kCode);
    const auto again = PairingKey::fromSaved(kCode);
    // Differs from kCode in its first digit alone, which must be enough to change the service
    // name.
    const auto other = PairingKey::fromSaved(QStringLiteral("1123456789abcdef0123456789abcdef"));
    ASSERT_TRUE(key && again && other);
    // A prefix of 12 characters and 24 digits make the 36.
    EXPECT_EQ(key->serviceName().size(), 36);
    EXPECT_TRUE(key->serviceName().startsWith(QStringLiteral("tavrin-vask-")));
    EXPECT_EQ(key->serviceName(), again->serviceName());
    EXPECT_EQ(key->preSharedKey(), again->preSharedKey());
    EXPECT_EQ(key->preSharedKey().size(), 32);
    // Skips the prefix both names share and compares the first eight digits, so the difference has
    // to show that early.
    EXPECT_NE(key->serviceName().mid(12, 8), other->serviceName().mid(12, 8));
    EXPECT_EQ(key->serviceDigits().size(), 24);
    EXPECT_FALSE(key->isPIN());

    // The same code read as a PIN keeps the service name but gets another pre-shared key and
    // identity. A handshake needs equal keys on both ends, so a PIN key cannot stand in for a
    // saved one.
    const auto pin = PairingKey::pin(kCode);
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->serviceName(), key->serviceName());
    EXPECT_NE(pin->preSharedKey(), key->preSharedKey());
    EXPECT_EQ(pin->pskIdentity(), QByteArray("tavrin-vask-pair-v1"));
    EXPECT_EQ(key->pskIdentity(), QByteArray("tavrin-vask-v1"));
}

// Computed once with Python's hashlib, independently of this code: another build must derive the same.
TEST(PairingKey, MatchesFixedVectors) {
    // One code of each accepted length. The same 24 digits follow both service prefixes, and the
    // PIN key differs from the saved key for the same code.
    const struct {
        const char* code;
        const char* serviceName;
        const char* psk;
        const char* pinPsk;
        const char* shareServiceName;
    } cases[] = {
        {"0123456789abcdef0123456789abcdef", "tavrin-vask-ddf1903891215cc2bf684838",
         "0aea5ca81c15682e15c256777bc88616772ab9a7aa04e67414484634745a898c",
         "fa91cd8f8d48f7151d535cfc21c55ee29114f253be3862e6a2b0abacd10c9d2b",
         "tavrin-share-mac-ddf1903891215cc2bf684838"},
        {"fedcba9876543210fedcba98", "tavrin-vask-69357748cb1e7a83143f27f5",
         "b3bacfd1cf4e33376a5c2cc186ed397658ba637fc875c5bca96882a61e4430fe",
         "d44a2518a4bf99e627ca60463117b6011e6c979998d127c360bc31c928c27035",
         "tavrin-share-mac-69357748cb1e7a83143f27f5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const auto key = PairingKey::fromSaved(QString::fromLatin1(c.code));
        const auto pin = PairingKey::pin(QString::fromLatin1(c.code));
        ASSERT_TRUE(key && pin);
        EXPECT_EQ(key->serviceName(), QString::fromLatin1(c.serviceName));
        EXPECT_EQ(key->shareServiceName(), QString::fromLatin1(c.shareServiceName));
        // toHex writes two lower-case digits for each byte, so the 64 digits in the table stand
        // for 32 key bytes.
        EXPECT_EQ(key->preSharedKey().toHex(), QByteArray(c.psk));
        EXPECT_EQ(key->pskIdentity(), QByteArray("tavrin-vask-v1"));
        EXPECT_EQ(pin->serviceName(), QString::fromLatin1(c.serviceName));
        EXPECT_EQ(pin->preSharedKey().toHex(), QByteArray(c.pinPsk));
        EXPECT_EQ(pin->pskIdentity(), QByteArray("tavrin-vask-pair-v1"));
    }
}

// Counts down, since the lists are compared in order with the newest version first. Both ends are
// included: (12, 11) gives v12 and v11, (11, 11) gives v11 alone, and a from below to gives an
// empty list.
QStringList fileVersions(int from, int to) {
    QStringList names;
    for (int v = from; v >= to; --v) {
        names << QStringLiteral("tavrin-vask-file-v%1").arg(v);
    }
    return names;
}

TEST(PairingKey, ApplicationProtocolsFollowThePurpose) {
    const auto key = *PairingKey::fromSaved(kCode);
    const auto pin = *PairingKey::pin(kCode);
    const Bundle release = Bundle::compiledDefaults();
    // Carries another identifier than the release build, so its desktop link starts at file-v11
    // where the release build starts at file-v12.
    const Bundle other(QStringLiteral("local.other.build"), {});
    // The part that phone peers and desktop links have in common: file-v10 down to file-v2, then
    // photo and pull.
    const QStringList tail = fileVersions(10, 2) << QStringLiteral("tavrin-vask-photo-v1")
                                                 << QStringLiteral("tavrin-vask-pull-v1");
    // The three flags of a purpose are, in order, sharing, revoking and phone peer. Revoking
    // outranks the other two and leaves forget as the single protocol. The cipher follows the kind
    // of key and not the purpose, and peerToPeer follows the third flag even while revoking.
    const struct {
        const char* name;
        PairingKey key;
        ConnectionPurpose purpose;
        const Bundle& bundle;
        QStringList protocols;
        std::uint16_t cipher;
        bool peerToPeer;
    } cases[] = {
        {"revoking wins over sharing",
         key,
         {true, true, false},
         release,
         {QStringLiteral("tavrin-vask-forget-v1")},
         0x00A8,
         false},
        {"sharing",
         key,
         {true, false, false},
         release,
         {QStringLiteral("tavrin-vask-share-v1")},
         0x00A8,
         false},
        {"pin key offers nothing", pin, {false, false, false}, release, {}, 0xCCAC, false},
        {"pin key sharing",
         pin,
         {true, false, false},
         release,
         {QStringLiteral("tavrin-vask-share-v1")},
         0xCCAC,
         false},
        {"phone peer", key, {false, false, true}, release, tail, 0x00A8, true},
        {"phone peer revoking",
         key,
         {false, true, true},
         release,
         {QStringLiteral("tavrin-vask-forget-v1")},
         0x00A8,
         true},
        {"desktop link, release build", key, {}, release, fileVersions(12, 11) + tail, 0x00A8, false},
        {"desktop link, other build", key, {}, other, fileVersions(11, 11) + tail, 0x00A8, false},
    };
    for (const auto& c : cases) {
        const auto settings = c.key.tlsSettings(c.purpose, c.bundle);
        EXPECT_EQ(settings.applicationProtocols, c.protocols) << c.name;
        EXPECT_EQ(settings.cipherSuite, c.cipher) << c.name;
        EXPECT_EQ(settings.peerToPeer, c.peerToPeer) << c.name;
    }
}

TEST(PairingKey, ReleaseGateNeedsBothTheIdentifierAndTheEntitlements) {
    Bundle bundle = Bundle::compiledDefaults();
    EXPECT_TRUE(releaseGateHolds(bundle)) << "the compiled bundle describes the release build";
    // An invalid QVariant stands for a missing entry; the identifier is still the right one, so
    // the entitlements alone make the gate fail.
    bundle.setInfoValue(QStringLiteral("TavrinAppEntitlements"), QVariant());
    EXPECT_FALSE(releaseGateHolds(bundle));
    // Starts again from the full bundle, so that the missing identifier is the one reason left for
    // the gate to fail.
    bundle = Bundle::compiledDefaults();
    bundle.setIdentifier(std::nullopt);
    EXPECT_FALSE(releaseGateHolds(bundle));
}

} // namespace
} // namespace tavrin::link
