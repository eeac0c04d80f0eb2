/*
 * Checks X25519 key import, public key derivation and shared secrets against published vectors,
 * and then the inputs that must be refused. Keys enter either as raw bytes through keyFromHex or
 * from generate, and each exchange takes the peer's raw public key. Fixed vectors show that the
 * arithmetic is right, while generated pairs show that two fresh keys agree with each other.
 */
#include "platform/crypto/X25519PrivateKey.h"

#include <gtest/gtest.h>

namespace tavrin::crypto {
namespace {

QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

// A failed import is recorded as a test failure here, so the callers can use the key directly
// without checking it again.
X25519PrivateKey keyFromHex(const char* text) {
    auto key = X25519PrivateKey::fromRaw(hex(text));
    EXPECT_TRUE(key);
    return std::move(*key);
}

// RFC 7748 section 5.2, including the first step of the iterated vector (k = u = 9). The second vector's
// u-coordinate has its top bit set, which must be ignored.
TEST(X25519PrivateKey, MatchesRfc7748ScalarMultiplication) {
    const struct {
        const char* scalar;
        const char* u;
        const char* output;
    } cases[] = {
        {"a546e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449ac4",
         "e6db6867583030db3594c1a424b15f7c726624ec26b3353b10a903a6d0ab1c4c",
         "c3da55379de9c6908e94ea4df28d084f32eccf03491c71f754b4075577a28552"},
        {"4b66e9d4d1b4673c5ad22691957d6af5c11b6421e0ea01d42ca4169e7918ba0d",
         "e5210f12786811d3f4b7959d0538ae2c31dbe7106fc03c3efc4cd549c715a493",
         "95cbde9476e8907d7aade45cb4b873f88b595a68799fa152e6f8f7647aac7957"},
        {"0900000000000000000000000000000000000000000000000000000000000000",
         "0900000000000000000000000000000000000000000000000000000000000000",
         "422c8e7a6227d7bca1350b3e2bb7279f7897b87bb6854b783c60e80311ae3079"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scalar);
        // The result is compared whole: a refused exchange holds no bytes and so differs from the
        // expected value, which makes a separate success check needless.
        EXPECT_EQ(keyFromHex(c.scalar).sharedSecret(hex(c.u)), hex(c.output));
    }
}

// RFC 7748 section 6.1.
TEST(X25519PrivateKey, MatchesRfc7748DiffieHellman) {
    const auto alice = keyFromHex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
    const auto bob = keyFromHex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
    EXPECT_EQ(alice.publicKeyRaw(), hex("8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a"));
    EXPECT_EQ(bob.publicKeyRaw(), hex("de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f"));

    const auto shared = hex("4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742");
    // Both directions are checked because each side combines its own private key with the other's
    // public key and must reach the same 32 bytes.
    EXPECT_EQ(alice.sharedSecret(bob.publicKeyRaw()), shared);
    EXPECT_EQ(bob.sharedSecret(alice.publicKeyRaw()), shared);
}

TEST(X25519PrivateKey, GeneratedKeysAgree) {
    const auto first = X25519PrivateKey::generate();
    const auto second = X25519PrivateKey::generate();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->publicKeyRaw().size(), kX25519KeySize);
    EXPECT_NE(first->publicKeyRaw(), second->publicKeyRaw());

    const auto secret = first->sharedSecret(second->publicKeyRaw());
    ASSERT_TRUE(secret);
    EXPECT_EQ(secret->size(), kX25519KeySize);
    // Agreement alone would also hold for two empty results, which is why the secret was asserted
    // to exist first.
    EXPECT_EQ(secret, second->sharedSecret(first->publicKeyRaw()));
}

TEST(X25519PrivateKey, RejectsMalformedKeys) {
    // The sizes lie on both sides of the 32 bytes a raw key must have, so neither padding nor
    // truncation is accepted.
    for (const qsizetype size : {0, 31, 33}) {
        SCOPED_TRACE(size);
        EXPECT_FALSE(X25519PrivateKey::fromRaw(QByteArray(size, '\x42')));
    }
    const auto key = X25519PrivateKey::generate();
    ASSERT_TRUE(key);
    const auto peer = key->publicKeyRaw();
    // The peer key is cut to 31 bytes, then extended to 33, then left out. Its first 32 bytes are
    // valid in the second case, so only the length can cause the refusal.
    EXPECT_FALSE(key->sharedSecret(peer.left(31)));
    EXPECT_FALSE(key->sharedSecret(peer + '\0'));
    EXPECT_FALSE(key->sharedSecret(QByteArray()));
}

// Points of small order (and 0 = p mod p) give an all-zero secret, which must be refused.
TEST(X25519PrivateKey, RefusesAllZeroSharedSecret) {
    // This private key also serves in the Diffie-Hellman vector above, so a refusal here is due to
    // the point and not to the key.
    const auto key = keyFromHex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
    // Coordinates are little-endian: the leading 01 is u = 1, and ec followed by ff bytes and 7f
    // is p - 1, with p = 2^255 - 19.
    for (const char* point : {
             "0000000000000000000000000000000000000000000000000000000000000000",
             "0100000000000000000000000000000000000000000000000000000000000000",
             "e0eb7a7c3b41b8ae1656e3faf19fc46ada098deb9c32b1fd866205165f49b800",
             "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
         }) {
        SCOPED_TRACE(point);
        EXPECT_FALSE(key.sharedSecret(hex(point)));
    }
}

} // namespace
} // namespace tavrin::crypto
