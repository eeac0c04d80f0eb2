/*
 * Derives from one pairing code what a connection needs: the service name, pre-shared key, TLS
 * identity, cipher suite and protocol list. Both factories validate the code first, and the PIN
 * flag they set then selects the label, identity and suite. tlsSettings combines these with the
 * purpose of the connection.
 */
#include "link/pairing/PairingKey.h"

#include "link/protocol/Capabilities.h"
#include "link/protocol/Constants.h"
#include "platform/crypto/Hash.h"
#include "platform/settings/Bundle.h"

namespace tavrin::link {
namespace {

QString deriveServiceName(const QString& code) {
    const QByteArray digest = crypto::sha256(constants::bytes(constants::kDiscoveryLabel) + code.toUtf8());
    // The first 12 bytes of the digest give 24 hex digits, so the name carries part of a hash and
    // not the code itself.
    return constants::text(constants::kServiceNamePrefix) + QString::fromLatin1(digest.left(12).toHex());
}

} // namespace

bool isValidPairingCode(const QString& code) {
    const QByteArray bytes = code.toUtf8();
    // Accepts 32 or 24 lowercase hex digits. Uppercase is refused, not converted: the code is
    // hashed as text, so "AB" and "ab" would give different keys.
    if (bytes.size() != 32 && bytes.size() != 24) {
        return false;
    }
    for (const char byte : bytes) {
        if (!((byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'f'))) {
            return false;
        }
    }
    return true;
}

PairingKey::PairingKey(QString code, bool isPIN)
    : code_(std::move(code)), serviceName_(deriveServiceName(code_)), isPIN_(isPIN) {}

std::optional<PairingKey> PairingKey::fromSaved(const QString& code) {
    if (!isValidPairingCode(code)) {
        return std::nullopt;
    }
    // The PIN flag is not part of the code, so a key read back from the keychain is a non-PIN key.
    return PairingKey(code, false);
}

std::optional<PairingKey> PairingKey::pin(const QString& code) {
    if (!isValidPairingCode(code)) {
        return std::nullopt;
    }
    return PairingKey(code, true);
}

QString PairingKey::serviceDigits() const {
    return serviceName_.mid(static_cast<qsizetype>(constants::kServiceNamePrefix.size()));
}

QString PairingKey::shareServiceName() const {
    return constants::text(constants::kShareServiceNamePrefix) + serviceDigits();
}

QByteArray PairingKey::preSharedKey() const {
    // The label differs by kind, so one code gives two different keys; both ends must agree on the
    // PIN flag.
    const auto label = isPIN_ ? constants::kPinPskLabel : constants::kPskLabel;
    return crypto::sha256(constants::bytes(label) + ':' + code_.toUtf8());
}

QByteArray PairingKey::pskIdentity() const {
    return constants::bytes(isPIN_ ? constants::kPinPskIdentity : constants::kPskIdentity);
}

std::uint16_t PairingKey::cipherSuite() const {
    // The ECDHE suite adds a fresh key agreement to each connection; the other relies on the
    // pre-shared key alone.
    return isPIN_ ? kCipherEcdhePskChaCha20Poly1305 : kCipherPskAes128GcmSha256;
}

bool releaseGateHolds(const Bundle& bundle) {
    const auto identifier = bundle.identifier();
    const auto entitlements = bundle.infoString(QStringLiteral("TavrinAppEntitlements"));
    return identifier == constants::text(constants::kReleaseBundleIdentifier) &&
           entitlements == constants::text(constants::kPushEntitlementsPath);
}

TlsSettings PairingKey::tlsSettings(ConnectionPurpose purpose, const Bundle& bundle) const {
    TlsSettings settings;
    settings.cipherSuite = cipherSuite();
    settings.psk = preSharedKey();
    settings.identity = pskIdentity();
    settings.peerToPeer = purpose.phonePeer;

    QStringList phonePeerVersions;
    // Newest first, 10 down to 2, because ALPN lists protocols in order of preference.
    for (int version = 10; version >= 2; --version) {
        phonePeerVersions << protocols::file(version);
    }
    phonePeerVersions << protocols::kPhoto << protocols::kPull;

    // The order of these branches is the precedence: revoking beats sharing, and both beat the PIN
    // case, so a PIN key used for sharing still offers kShare.
    if (purpose.revoking) {
        settings.applicationProtocols = {protocols::kForget};
    } else if (purpose.sharing) {
        settings.applicationProtocols = {protocols::kShare};
    } else if (isPIN_) {
        settings.applicationProtocols = {};
    } else if (purpose.phonePeer) {
        settings.applicationProtocols = phonePeerVersions;
    } else {
        // If the gate holds, the list runs 12, 11, 10 down to 2, photo, pull; otherwise it starts
        // at 11.
        if (releaseGateHolds(bundle)) {
            settings.applicationProtocols << protocols::file(12);
        }
        settings.applicationProtocols << protocols::file(11) << phonePeerVersions;
    }
    return settings;
}

} // namespace tavrin::link
