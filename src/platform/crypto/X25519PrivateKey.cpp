/*
 * Creates X25519 private keys, by generation or from raw bytes, and agrees on shared secrets with
 * a peer's public key. Both ways of creating a key pass through one step that rejects a null
 * handle and reads out the public key, so a finished object holds the two together. Agreement runs
 * libcrypto's derivation into a local buffer, copies the result out on success and wipes the
 * buffer.
 */
#include "platform/crypto/X25519PrivateKey.h"

#include "platform/crypto/OpenSsl.h"

#include <array>
#include <openssl/crypto.h>
#include <utility>

namespace tavrin::crypto {

using detail::bytesOf;

void X25519PrivateKey::KeyFree::operator()(evp_pkey_st* key) const noexcept {
    EVP_PKEY_free(key);
}

X25519PrivateKey::X25519PrivateKey(Key key, QByteArray publicKey)
    : key_(std::move(key)), publicKey_(std::move(publicKey)) {}

X25519PrivateKey::X25519PrivateKey(X25519PrivateKey&&) noexcept = default;
X25519PrivateKey& X25519PrivateKey::operator=(X25519PrivateKey&&) noexcept = default;
X25519PrivateKey::~X25519PrivateKey() = default;

std::optional<X25519PrivateKey> X25519PrivateKey::generate() {
    const detail::KeyContext context(EVP_PKEY_CTX_new_id(EVP_PKEY_X25519, nullptr));
    // Must start as null, which tells libcrypto to allocate the key. The handle is then owned by
    // the Key built from it below.
    EVP_PKEY* generated = nullptr;
    if (!context || EVP_PKEY_keygen_init(context.get()) != 1 ||
        EVP_PKEY_keygen(context.get(), &generated) != 1) {
        return std::nullopt;
    }
    return fromKey(Key(generated));
}

std::optional<X25519PrivateKey> X25519PrivateKey::fromRaw(const QByteArray& raw) {
    if (raw.size() != kX25519KeySize) {
        return std::nullopt;
    }
    // A failed import gives a null handle, which fromKey turns into no value.
    return fromKey(Key(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, bytesOf(raw),
                                                    static_cast<size_t>(raw.size()))));
}

std::optional<X25519PrivateKey> X25519PrivateKey::fromKey(Key key) {
    QByteArray publicKey(kX25519KeySize, Qt::Uninitialized);
    // Carries the buffer's capacity in and the number of bytes written out, hence the second check
    // after the call.
    size_t length = kX25519KeySize;
    if (!key || EVP_PKEY_get_raw_public_key(key.get(), bytesOf(publicKey), &length) != 1 ||
        length != kX25519KeySize) {
        return std::nullopt;
    }
    return X25519PrivateKey(std::move(key), std::move(publicKey));
}

std::optional<QByteArray> X25519PrivateKey::sharedSecret(const QByteArray& peerPublicRaw) const {
    // fromKey refuses null handles, so a key it built passes this; the assertion is active only in
    // builds that enable Q_ASSERT.
    Q_ASSERT(key_);
    if (peerPublicRaw.size() != kX25519KeySize) {
        return std::nullopt;
    }
    // May be null if libcrypto rejects the bytes; the chain below tests it before use.
    const Key peer(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, bytesOf(peerPublicRaw),
                                               static_cast<size_t>(peerPublicRaw.size())));
    const detail::KeyContext context(EVP_PKEY_CTX_new(key_.get(), nullptr));
    std::array<unsigned char, kX25519KeySize> secret{};
    size_t length = secret.size();
    static constexpr std::array<unsigned char, kX25519KeySize> zero{};
    // The order matters: initialise, set the peer, then derive. Short-circuiting stops at the
    // first failure, so a null handle is not passed on and the secret is compared only after a
    // complete derivation.
    const bool agreed = peer && context && EVP_PKEY_derive_init(context.get()) == 1 &&
                        EVP_PKEY_derive_set_peer(context.get(), peer.get()) == 1 &&
                        EVP_PKEY_derive(context.get(), secret.data(), &length) == 1 &&
                        length == kX25519KeySize &&
                        // libcrypto already refuses a zero result; the check stays in case a build does not.
                        CRYPTO_memcmp(secret.data(), zero.data(), secret.size()) != 0;
    std::optional<QByteArray> result;
    if (agreed) {
        result = QByteArray(reinterpret_cast<const char*>(secret.data()), kX25519KeySize);
    }
    // Reached on success and failure alike, which is why the steps above record their outcome
    // instead of returning early. The copy in the result is the caller's to protect.
    OPENSSL_cleanse(secret.data(), secret.size());
    return result;
}

} // namespace tavrin::crypto
