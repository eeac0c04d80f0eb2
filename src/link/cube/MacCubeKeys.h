#pragma once

#include "link/cube/MacCubeMessage.h"
#include "link/pairing/PairingKey.h"
#include "platform/crypto/SymmetricKey.h"
#include "platform/crypto/X25519PrivateKey.h"

#include <QByteArray>
#include <QUuid>
#include <memory>
#include <optional>

namespace tavrin::link {

// The desktop role's identity on the cube service, made afresh for each cube listener: the instance id
// and the key agreement key it advertises.
struct MacCubeIdentity {
    QUuid id;
    std::shared_ptr<const crypto::X25519PrivateKey> key;

    // No value when the system cannot make a key.
    static std::optional<MacCubeIdentity> generate();
};

// The keys of one cube session: one per direction, and the pairing both sides end up with.
struct MacCubeKeys {
    crypto::SymmetricKey outbound;
    crypto::SymmetricKey inbound;
    PairingKey pairing;

    // X25519 agreement of `privateKey` with `peerKey`, then HKDF-SHA256 over the greeting's transcript.
    // `isSender` is true on the dialling phone. No value when the agreement fails.
    static std::optional<MacCubeKeys> derive(const crypto::X25519PrivateKey& privateKey,
                                             const QByteArray& peerKey, const MacCubeHello& hello,
                                             bool isSender);
};

// A short text that tells public keys apart in logs (the first 8 bytes of the key's SHA-256 in hex).
QString keyFingerprint(const QByteArray& publicKey);

} // namespace tavrin::link
