/*
 * Makes a listener's fresh identity and turns one X25519 agreement into the secrets of a cube
 * session. Both ends feed the same transcript and labels into HKDF, so they arrive at equal
 * values; the sender flag decides which public key is the listener's and which direction key is
 * outbound. A failure at any step yields no keys at all.
 */
#include "link/cube/MacCubeKeys.h"

#include "link/protocol/Constants.h"
#include "platform/coding/UuidText.h"
#include "platform/crypto/Hash.h"
#include "platform/crypto/Hkdf.h"

namespace tavrin::link {
namespace {

constexpr qsizetype kDirectionKeySize = 32;
constexpr qsizetype kPairingValueSize = 16;
constexpr qsizetype kFingerprintBytes = 8;

} // namespace

std::optional<MacCubeIdentity> MacCubeIdentity::generate() {
    auto key = crypto::X25519PrivateKey::generate();
    if (!key) {
        return std::nullopt;
    }
    // Copies of the identity share this one key object.
    return MacCubeIdentity{QUuid::createUuid(),
                           std::make_shared<const crypto::X25519PrivateKey>(std::move(*key))};
}

std::optional<MacCubeKeys> MacCubeKeys::derive(const crypto::X25519PrivateKey& privateKey,
                                               const QByteArray& peerKey, const MacCubeHello& hello,
                                               bool isSender) {
    const auto secret = privateKey.sharedSecret(peerKey);
    if (!secret) {
        return std::nullopt;
    }
    const QByteArray listenerKey = isSender ? peerKey : privateKey.publicKeyRaw();
    // Both ends must join these four in this order: receiver id, attempt id, dialler's key,
    // listener's key. A difference in any of them gives the two sides different keys.
    const QByteArray transcript = coding::uuidText(hello.receiver).toUtf8() +
                                  coding::uuidText(hello.attempt).toUtf8() + hello.publicKey + listenerKey;
    const QByteArray salt = constants::bytes(constants::kCubeKeySalt);
    const auto derived = [&](std::string_view label, qsizetype size) {
        return crypto::hkdfSha256(*secret, salt, constants::bytes(label) + transcript, size);
    };
    const auto phoneToMac = derived(constants::kCubePhoneToMacLabel, kDirectionKeySize);
    const auto macToPhone = derived(constants::kCubeMacToPhoneLabel, kDirectionKeySize);
    const auto pairingValue = derived(constants::kCubePairingLabel, kPairingValueSize);
    if (!phoneToMac || !macToPhone || !pairingValue) {
        return std::nullopt;
    }
    const auto pairing = PairingKey::fromSaved(QString::fromLatin1(pairingValue->toHex()));
    const auto up = crypto::SymmetricKey::fromRaw(*phoneToMac);
    const auto down = crypto::SymmetricKey::fromRaw(*macToPhone);
    if (!pairing || !up || !down) {
        return std::nullopt;
    }
    // The phone seals with "up" and opens with "down"; the desktop has them the other way round,
    // so one side's outbound is the other's inbound.
    return isSender ? MacCubeKeys{*up, *down, *pairing} : MacCubeKeys{*down, *up, *pairing};
}

QString keyFingerprint(const QByteArray& publicKey) {
    // Eight bytes give 16 hex digits and 7 colons, 23 characters in all.
    return QString::fromLatin1(crypto::sha256(publicKey).left(kFingerprintBytes).toHex(':'));
}

} // namespace tavrin::link
