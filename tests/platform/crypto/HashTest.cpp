/*
 * Checks SHA-256 and HMAC-SHA-256 against published vectors, compared as lower-case hex, and
 * checks that constantTimeEqual takes both content and length into account.
 */
#include "platform/crypto/Hash.h"

#include <gtest/gtest.h>

namespace tavrin::crypto {
namespace {

TEST(Sha256, MatchesFipsVectors) {
    // The third message has 56 bytes. With the 0x80 byte and the 8-byte length that SHA-256
    // appends it comes to 65, one more than a 64-byte block, so the padding runs into a second
    // block.
    const struct {
        QByteArray message;
        QByteArray digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        EXPECT_EQ(sha256(c.message).toHex(), c.digest);
    }
}

// RFC 4231 test cases 1-4, 6 and 7 (case 5 checks truncated tags, which are never used here).
TEST(HmacSha256, MatchesRfc4231Vectors) {
    // HMAC first hashes a key that is longer than the 64-byte block, while a shorter one is filled
    // up with zeros. At 131 bytes this key takes the first way.
    const QByteArray longKey(131, '\xaa');
    const struct {
        const char* name;
        QByteArray key;
        QByteArray data;
        QByteArray tag;
    } cases[] = {
        {"1", QByteArray(20, '\x0b'), "Hi There",
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"2", "Jefe", "what do ya want for nothing?",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {"3", QByteArray(20, '\xaa'), QByteArray(50, '\xdd'),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {"4", QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10111213141516171819"),
         QByteArray(50, '\xcd'), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        {"6", longKey, "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {"7", longKey,
         "This is a test using a larger than block-size key and a larger than block-size data. The key needs "
         "to "
         "be hashed before being used by the HMAC algorithm.",
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hmacSha256(c.key, c.data).toHex(), c.tag);
    }
}

TEST(ConstantTimeEqual, ComparesContentsAndLength) {
    const QByteArray tag = hmacSha256("key", "message");
    QByteArray lastByteDiffers = tag;
    // A tag has 32 bytes, so index 31 is the last. A change at each end catches a comparison that
    // leaves out the first or the last byte.
    lastByteDiffers[31] = static_cast<char>(lastByteDiffers[31] ^ 0x01);
    QByteArray firstByteDiffers = tag;
    firstByteDiffers[0] = static_cast<char>(firstByteDiffers[0] ^ 0x80);

    EXPECT_TRUE(constantTimeEqual(tag, hmacSha256("key", "message")));
    // With no bytes to compare, equal lengths are enough.
    EXPECT_TRUE(constantTimeEqual(QByteArray(), QByteArray()));
    EXPECT_FALSE(constantTimeEqual(tag, lastByteDiffers));
    EXPECT_FALSE(constantTimeEqual(tag, firstByteDiffers));
    EXPECT_FALSE(constantTimeEqual(tag, tag.left(16))) << "a prefix of a tag is not the tag";
    // The extra byte is a zero, so a comparison that stopped at the shorter length or filled it up
    // with zeros would take the two for equal.
    EXPECT_FALSE(constantTimeEqual(tag, tag + '\0'));
    EXPECT_FALSE(constantTimeEqual(tag, QByteArray()));
}

} // namespace
} // namespace tavrin::crypto
