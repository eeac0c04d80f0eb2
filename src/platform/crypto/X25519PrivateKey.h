#pragma once

#include <QByteArray>
#include <memory>
#include <optional>

struct evp_pkey_st;

namespace tavrin::crypto {

// Raw X25519 keys and shared secrets are all this long.
inline constexpr qsizetype kX25519KeySize = 32;

// An X25519 private key for key agreement. Move-only; a moved-from key must not be used.
class X25519PrivateKey {
public:
    // A fresh key; no value when the system's generator cannot deliver.
    static std::optional<X25519PrivateKey> generate();
    // No value unless `raw` is kX25519KeySize bytes.
    static std::optional<X25519PrivateKey> fromRaw(const QByteArray& raw);

    X25519PrivateKey(X25519PrivateKey&&) noexcept;
    X25519PrivateKey& operator=(X25519PrivateKey&&) noexcept;
    ~X25519PrivateKey();

    // kX25519KeySize bytes.
    QByteArray publicKeyRaw() const { return publicKey_; }

    // The agreed secret with a peer's raw public key. No value when the peer key is not
    // kX25519KeySize bytes or the secret is all zero (the peer sent a point of small order).
    std::optional<QByteArray> sharedSecret(const QByteArray& peerPublicRaw) const;

private:
    struct KeyFree {
        void operator()(evp_pkey_st* key) const noexcept;
    };
    using Key = std::unique_ptr<evp_pkey_st, KeyFree>;

    static std::optional<X25519PrivateKey> fromKey(Key key);
    X25519PrivateKey(Key key, QByteArray publicKey);

    Key key_;
    QByteArray publicKey_;
};

} // namespace tavrin::crypto
