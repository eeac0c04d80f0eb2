#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace tavrin {
class Bundle;
}

namespace tavrin::link {

// How a connection made with a key will be used; picks the application protocols offered.
struct ConnectionPurpose {
    bool sharing = false;
    bool revoking = false;
    bool phonePeer = false;
};

// The TLS settings of one connection or listener made with a key.
struct TlsSettings {
    std::uint16_t cipherSuite = 0;
    QByteArray psk;
    QByteArray identity;
    QStringList applicationProtocols; // offer order; empty for none
    bool peerToPeer = false;
};

// One pairing: the shared code and what derives from it. Codes are exactly 32 or 24 lower-case
// hexadecimal characters; nothing in a key changes once it is made.
class PairingKey {
public:
    // A key for a stored or received code; nothing unless the code is valid.
    static std::optional<PairingKey> fromSaved(const QString& code);
    // A PIN key, used only to hand over a permanent code.
    static std::optional<PairingKey> pin(const QString& code);

    const QString& code() const { return code_; }
    // "tavrin-vask-" + 24 hexadecimal digits of the code's discovery hash.
    const QString& serviceName() const { return serviceName_; }
    // The 24 digits after "tavrin-vask-".
    QString serviceDigits() const;
    // "tavrin-share-mac-" + the service digits: the desktop's listener for the share tool.
    QString shareServiceName() const;
    bool isPIN() const { return isPIN_; }

    QByteArray preSharedKey() const;
    QByteArray pskIdentity() const;
    std::uint16_t cipherSuite() const;

    // `bundle` decides whether the newest file protocol may be offered (the release gate).
    TlsSettings tlsSettings(ConnectionPurpose purpose, const Bundle& bundle) const;

    bool operator==(const PairingKey&) const = default;

private:
    PairingKey(QString code, bool isPIN);

    QString code_;
    QString serviceName_;
    bool isPIN_ = false;
};

inline constexpr std::uint16_t kCipherPskAes128GcmSha256 = 0x00A8;
inline constexpr std::uint16_t kCipherEcdhePskChaCha20Poly1305 = 0xCCAC;

bool isValidPairingCode(const QString& code);

// True when the build is the release build that may offer "tavrin-vask-file-v12".
bool releaseGateHolds(const Bundle& bundle);

} // namespace tavrin::link
