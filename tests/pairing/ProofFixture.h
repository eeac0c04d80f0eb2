#pragma once

#include "pairing/PairingProof.h"

#include <QByteArray>
#include <numeric>

namespace tavrin::pairing::testing {

// Two fixed key pairs: the giving phone's offer key and the receiving phone's presence key.
inline crypto::X25519PrivateKey fixedKey(char first) {
    QByteArray raw(32, '\0');
    std::iota(raw.begin(), raw.end(), first);
    return *crypto::X25519PrivateKey::fromRaw(raw);
}

struct ProofPair {
    crypto::X25519PrivateKey offer = fixedKey(0x01);
    crypto::X25519PrivateKey target = fixedKey(0x41);

    PairingProof giving() const {
        return *PairingProof::derive(offer, target.publicKeyRaw(), offer.publicKeyRaw(), target.publicKeyRaw());
    }
    PairingProof receiving() const {
        return *PairingProof::derive(target, offer.publicKeyRaw(), offer.publicKeyRaw(), target.publicKeyRaw());
    }
};

} // namespace tavrin::pairing::testing
