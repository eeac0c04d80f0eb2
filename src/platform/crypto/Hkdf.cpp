/*
 * Derives key material with libcrypto's HKDF in one call. The inputs are described by a parameter
 * list that points at the caller's bytes, and any failed step gives no value.
 */
#include "platform/crypto/Hkdf.h"

#include "platform/crypto/OpenSsl.h"

#include <openssl/core_names.h>
#include <openssl/params.h>

namespace tavrin::crypto {

namespace {

// The parameter stores the pointer and does not copy, so `data` must outlive the derive call.
OSSL_PARAM octets(const char* name, const QByteArray& data) {
    // OSSL_PARAM is not const-correct; these are only read.
    return OSSL_PARAM_construct_octet_string(name, const_cast<char*>(data.constData()),
                                             static_cast<size_t>(data.size()));
}

} // namespace

std::optional<QByteArray> hkdfSha256(const QByteArray& inputKey, const QByteArray& salt,
                                     const QByteArray& info, qsizetype outputLength) {
    if (outputLength < 1 || outputLength > kHkdfSha256MaxOutput) {
        return std::nullopt;
    }
    const detail::Kdf kdf(EVP_KDF_fetch(nullptr, OSSL_KDF_NAME_HKDF, nullptr));
    // A failed fetch leaves the context null too, so the single check below covers both steps.
    const detail::KdfContext context(kdf ? EVP_KDF_CTX_new(kdf.get()) : nullptr);
    if (!context) {
        return std::nullopt;
    }
    // A mutable array because the parameter constructor takes a non-const pointer; the length of 0
    // passed with it makes libcrypto measure the string itself.
    char digest[] = "SHA256";
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        octets(OSSL_KDF_PARAM_KEY, inputKey),
        octets(OSSL_KDF_PARAM_SALT, salt),
        octets(OSSL_KDF_PARAM_INFO, info),
        OSSL_PARAM_construct_end(),
    };
    QByteArray output(outputLength, Qt::Uninitialized);
    if (EVP_KDF_derive(context.get(), detail::bytesOf(output), static_cast<size_t>(outputLength), params) !=
        1) {
        return std::nullopt;
    }
    return output;
}

} // namespace tavrin::crypto
