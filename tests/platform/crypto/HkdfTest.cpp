/*
 * Checks the HKDF-SHA256 function against published vectors and at the edges of the output length
 * it accepts. Expected outputs are kept as hex text, so the requested length is derived from the
 * text and the result is converted to hex before comparing.
 */
#include "platform/crypto/Hkdf.h"

#include <gtest/gtest.h>

namespace tavrin::crypto {
namespace {

QByteArray byteRange(int first, int last) {
    QByteArray bytes;
    // The counter is an int because last may be 0xff; an 8-bit counter would wrap to 0 and never
    // pass it.
    for (int value = first; value <= last; ++value) {
        bytes.append(static_cast<char>(value));
    }
    return bytes;
}

// RFC 5869 test cases 1-3 (SHA-256).
TEST(HkdfSha256, MatchesRfc5869Vectors) {
    const struct {
        const char* name;
        QByteArray inputKey;
        QByteArray salt;
        QByteArray info;
        QByteArray output;
    } cases[] = {
        {"basic", QByteArray(22, '\x0b'), byteRange(0x00, 0x0c), byteRange(0xf0, 0xf9),
         "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"},
        {"longer inputs and outputs", byteRange(0x00, 0x4f), byteRange(0x60, 0xaf), byteRange(0xb0, 0xff),
         "b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c59045a99cac7827271cb41c65e590e09da3"
         "275"
         "600c2f09b8367793a9aca3db71cc30c58179ec3e87c14c01d5c1f3434f1d87"},
        {"empty salt and info", QByteArray(22, '\x0b'), QByteArray(), QByteArray(),
         "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two hex digits stand for one byte, so the 84 digits of the first case ask for 42 bytes.
        const auto output = hkdfSha256(c.inputKey, c.salt, c.info, c.output.size() / 2);
        ASSERT_TRUE(output);
        EXPECT_EQ(output->toHex(), c.output);
    }
}

TEST(HkdfSha256, OutputLengthIsBounded) {
    const QByteArray key(32, '\x01');
    const auto longest = hkdfSha256(key, "salt", "info", kHkdfSha256MaxOutput);
    ASSERT_TRUE(longest);
    EXPECT_EQ(longest->size(), 255 * 32);
    EXPECT_EQ(hkdfSha256(key, "salt", "info", 16), longest->left(16)) << "a shorter output is a prefix";

    // The lengths just outside the range 1 to 8160 are refused, with a negative one beside them.
    for (const qsizetype length : {qsizetype{0}, qsizetype{-1}, kHkdfSha256MaxOutput + 1}) {
        SCOPED_TRACE(length);
        EXPECT_FALSE(hkdfSha256(key, "salt", "info", length));
    }
}

} // namespace
} // namespace tavrin::crypto
