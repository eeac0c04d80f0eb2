/*
 * Copies raw key bytes into a fixed-size key and wipes them on destruction.
 */
#include "platform/crypto/SymmetricKey.h"

#include <algorithm>
#include <openssl/crypto.h>

namespace tavrin::crypto {

std::optional<SymmetricKey> SymmetricKey::fromRaw(const QByteArray& raw) {
    if (raw.size() != kSize) {
        return std::nullopt;
    }
    SymmetricKey key;
    std::copy(raw.cbegin(), raw.cend(), key.bytes_.begin());
    return key;
}

SymmetricKey::~SymmetricKey() {
    // A plain memset could be optimised away on an object about to die.
    OPENSSL_cleanse(bytes_.data(), bytes_.size());
}

} // namespace tavrin::crypto
