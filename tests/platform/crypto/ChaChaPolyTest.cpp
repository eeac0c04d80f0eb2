/*
 * Checks 32-byte symmetric keys and the sealBox and openBox pair for authenticated encryption. A
 * box is the nonce, the ciphertext and the tag in a row, and opening it takes the key and
 * associated data that it was sealed with. A published vector with a given nonce pins the format.
 * The remaining tests use short fixed keys and counters as associated data to check fresh nonces,
 * nonce sizes and the refusal of altered boxes.
 */
#include "platform/crypto/ChaChaPoly.h"

#include <functional>
#include <gtest/gtest.h>

namespace tavrin::crypto {
namespace {

// The length is kSize, so fromRaw yields a key and the result can be dereferenced.
SymmetricKey keyOf(char fill) {
    return *SymmetricKey::fromRaw(QByteArray(SymmetricKey::kSize, fill));
}

// Writes the value as 8 bytes with the most significant first. The loop runs from the last index
// down and takes the lowest byte each time, so counter(5) is seven zero bytes followed by 0x05.
QByteArray counter(quint64 value) {
    QByteArray bytes(8, '\0');
    for (int i = 7; i >= 0; --i, value >>= 8) {
        bytes[i] = static_cast<char>(value & 0xff);
    }
    return bytes;
}

TEST(SymmetricKey, TakesExactly32Bytes) {
    EXPECT_TRUE(SymmetricKey::fromRaw(QByteArray(32, '\x01')));
    // A key of another length must be refused, neither padded nor cut. 31 and 33 are the nearest
    // wrong sizes.
    for (const qsizetype size : {0, 16, 31, 33, 64}) {
        SCOPED_TRACE(size);
        EXPECT_FALSE(SymmetricKey::fromRaw(QByteArray(size, '\x01')));
    }
}

// RFC 8439 section 2.8.2; the combined box puts the nonce in front of ciphertext and tag.
TEST(ChaChaPoly, MatchesRfc8439AeadVector) {
    const auto key = SymmetricKey::fromRaw(
        QByteArray::fromHex("808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f"));
    ASSERT_TRUE(key);
    const QByteArray nonce = QByteArray::fromHex("070000004041424344454647");
    const QByteArray associatedData = QByteArray::fromHex("50515253c0c1c2c3c4c5c6c7");
    const QByteArray plaintext =
        "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for "
        "the future, sunscreen would be it.";
    const QByteArray ciphertext = QByteArray::fromHex("d31a8d34648e60db7b86afbc53ef7ec2a4aded51296e08fea9e2b5"
                                                      "a736ee62d63dbea45e8ca9671282fafb69da92728b1a71de0a9e"
                                                      "060b2905d6a5b67ecd3b3692ddbd7f2d778b8c9803aee328091b58"
                                                      "fab324e4fad675945585808b4831d7bc3ff4def08e4b7a9de576"
                                                      "d26586cec64b6116");
    const QByteArray tag = QByteArray::fromHex("1ae10b594f09e26a7e902ecbd0600691");

    // The nonce is given here only so that the result can be compared with the vector. Without
    // that argument sealBox chooses its own.
    const auto box = sealBox(*key, plaintext, associatedData, nonce);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->toHex(), (nonce + ciphertext + tag).toHex());
    // Opens the box put together from the vector, so opening is checked independently of sealing.
    EXPECT_EQ(openBox(*key, nonce + ciphertext + tag, associatedData), plaintext);
}

TEST(ChaChaPoly, SealsWithAFreshNonceEachTime) {
    const auto key = keyOf('\x07');
    // An empty message is included: its box holds just the nonce and the tag.
    for (const QByteArray& plaintext :
         {QByteArray(), QByteArray("{\"received\":{}}"), QByteArray(996, 'x')}) {
        SCOPED_TRACE(plaintext.size());
        const auto first = sealBox(key, plaintext, counter(0));
        const auto second = sealBox(key, plaintext, counter(0));
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->size(), plaintext.size() + kChaChaPolyOverhead);
        // Key, message and associated data are the same in both calls, so the nonces must differ.
        // With ChaCha20-Poly1305, using a nonce twice under one key reveals the XOR of the two
        // messages and makes forged tags possible.
        EXPECT_NE(first->left(kChaChaPolyNonceSize), second->left(kChaChaPolyNonceSize));
        EXPECT_EQ(openBox(key, *first, counter(0)), plaintext);
        EXPECT_EQ(openBox(key, *second, counter(0)), plaintext);
    }
}

TEST(ChaChaPoly, RefusesANonceOfTheWrongSize) {
    const auto key = keyOf('\x07');
    // The nonce has to be 12 bytes. An empty one that is passed explicitly is refused as well, not
    // taken as a request for a fresh nonce.
    for (const qsizetype size : {0, 11, 13, 24}) {
        SCOPED_TRACE(size);
        EXPECT_FALSE(sealBox(key, "message", counter(0), QByteArray(size, '\x01')));
    }
}

TEST(ChaChaPoly, OpenFailsOnAnyChange) {
    const auto key = keyOf('\x07');
    const QByteArray plaintext = "{\"accepted\":{\"port\":50123}}";
    const auto sealed = sealBox(key, plaintext, counter(5));
    ASSERT_TRUE(sealed);
    // The unaltered box must open first, so that the failures below can only come from the change.
    ASSERT_EQ(openBox(key, *sealed, counter(5)), plaintext);
    // Returns a change that inverts the lowest bit of one byte, which alters the byte whatever it
    // holds. The index is captured by value because the returned lambda outlives this call.
    const auto flip = [](qsizetype index) {
        return [index](QByteArray& box) { box[index] = static_cast<char>(box[index] ^ 0x01); };
    };

    // Index 0 lies in the nonce, kChaChaPolyNonceSize + 3 in the ciphertext and the last index in
    // the tag. A box of kChaChaPolyOverhead - 1 bytes is too short even for an empty message, so
    // it cannot be split into its parts.
    const struct {
        const char* name;
        std::function<void(QByteArray&)> change;
        QByteArray associatedData;
        SymmetricKey key;
    } cases[] = {
        {"nonce", flip(0), counter(5), key},
        {"ciphertext", flip(kChaChaPolyNonceSize + 3), counter(5), key},
        {"tag", flip(sealed->size() - 1), counter(5), key},
        {"other associated data", [](QByteArray&) {}, counter(6), key},
        {"no associated data", [](QByteArray&) {}, QByteArray(), key},
        {"other key", [](QByteArray&) {}, counter(5), keyOf('\x08')},
        {"tag cut off", [](QByteArray& box) { box.chop(kChaChaPolyTagSize); }, counter(5), key},
        {"one byte short of a box", [](QByteArray& box) { box.truncate(kChaChaPolyOverhead - 1); },
         counter(5), key},
        {"empty", [](QByteArray& box) { box.clear(); }, counter(5), key},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case alters its own copy, so changes do not add up.
        QByteArray box = *sealed;
        c.change(box);
        EXPECT_FALSE(openBox(c.key, box, c.associatedData));
    }
}

} // namespace
} // namespace tavrin::crypto
