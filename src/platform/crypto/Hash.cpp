/*
 * Computes SHA-256 digests and HMAC-SHA256 tags with one-shot libcrypto calls, and compares byte
 * strings without revealing where they differ. A failed or short result ends the process, so an
 * unfilled buffer is never returned.
 */
#include "platform/crypto/Hash.h"

#include "platform/crypto/OpenSsl.h"

#include <openssl/crypto.h>

namespace tavrin::crypto {

using detail::bytesOf;

QByteArray sha256(const QByteArray& data) {
    QByteArray digest(kSha256Size, Qt::Uninitialized);
    unsigned int length = 0;
    if (EVP_Digest(data.constData(), static_cast<size_t>(data.size()), bytesOf(digest), &length, EVP_sha256(),
                   nullptr) != 1 ||
        length != kSha256Size) {
        detail::libcryptoFailed("SHA-256");
    }
    return digest;
}

QByteArray hmacSha256(const QByteArray& key, const QByteArray& data) {
    QByteArray tag(kSha256Size, Qt::Uninitialized);
    size_t length = 0;
    // Success is a non-null pointer here, unlike the status of 1 that EVP_Digest gives.
    if (EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, key.constData(),
                  static_cast<size_t>(key.size()), bytesOf(data), static_cast<size_t>(data.size()),
                  bytesOf(tag), kSha256Size, &length) == nullptr ||
        length != kSha256Size) {
        detail::libcryptoFailed("HMAC-SHA256");
    }
    return tag;
}

bool constantTimeEqual(const QByteArray& a, const QByteArray& b) {
    // Sizes must be compared first: CRYPTO_memcmp reads the same number of bytes from both sides
    // and would run past a shorter `b`.
    return a.size() == b.size() &&
           CRYPTO_memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size())) == 0;
}

} // namespace tavrin::crypto
