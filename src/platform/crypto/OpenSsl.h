#pragma once

// Private to the crypto library: owning handles and byte views for libcrypto calls.

#include <QByteArray>
#include <climits>
#include <memory>
#include <openssl/evp.h>
#include <openssl/kdf.h>

namespace tavrin::crypto::detail {

template <auto Free> struct FreeWith {
    template <typename T> void operator()(T* handle) const noexcept { Free(handle); }
};

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, FreeWith<&EVP_CIPHER_CTX_free>>;
using KeyContext = std::unique_ptr<EVP_PKEY_CTX, FreeWith<&EVP_PKEY_CTX_free>>;
using Kdf = std::unique_ptr<EVP_KDF, FreeWith<&EVP_KDF_free>>;
using KdfContext = std::unique_ptr<EVP_KDF_CTX, FreeWith<&EVP_KDF_CTX_free>>;

inline const unsigned char* bytesOf(const QByteArray& data) {
    return reinterpret_cast<const unsigned char*>(data.constData());
}

inline unsigned char* bytesOf(QByteArray& data) {
    return reinterpret_cast<unsigned char*>(data.data());
}

// libcrypto takes lengths as int.
inline bool fitsInt(qsizetype size) {
    return size >= 0 && size <= INT_MAX;
}

// For operations that libcrypto fails only when it cannot allocate.
[[noreturn]] void libcryptoFailed(const char* operation);

} // namespace tavrin::crypto::detail
