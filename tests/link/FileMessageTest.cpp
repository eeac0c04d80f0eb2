/*
 * Checks the byte-level encodings of the file protocol: frames with a type and length, fractions
 * packed into one byte, and big-endian integers. Encoders are run on edge values, and the snapshot
 * codec is also run backwards to show that its bytes survive a round trip.
 */
#include "link/protocol/FileMessage.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace tavrin::link {
namespace {

TEST(FileMessage, FramesWithATypeByteAndA24BitBigEndianLength) {
    // The length 0x010203 has three different bytes, so a wrong byte order would show. 0x1000000
    // below is 2^24, one more than 24 bits can hold.
    const auto frame = framed(FileMessage::Preview, QByteArray(0x010203, 'x'));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->left(4), QByteArray("\x05\x01\x02\x03", 4));
    EXPECT_EQ(frame->size(), 4 + 0x010203);
    EXPECT_FALSE(framed(FileMessage::Clipboard, QByteArray(0x1000000, 'x'))) << "no 24-bit length fits";
}

TEST(FileMessage, OnlyZeroToTwelveAreFrameTypes) {
    // The counter is an int because an 8-bit one would wrap to 0 and the loop would not end.
    for (int raw = 0; raw < 256; ++raw) {
        EXPECT_EQ(fileMessageFromRaw(static_cast<std::uint8_t>(raw)).has_value(), raw <= 12) << raw;
    }
}

TEST(Snapshot, EncodesPullFractions) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        // Byte 0 stands for no finite value, 1 for a full pull, and 2 to 255 for 2 + round(f *
        // 254). So 0.5 gives 2 + 127 = 129, while 253.5 / 254 would round to 256 and becomes 1.
        std::optional<double> pull;
        int byte;
    } cases[] = {{std::nullopt, 0}, {nan, 0},  {inf, 0},   {-inf, 0},          {1.0, 1},        {7.5, 1},
                 {0.0, 2},          {-0.3, 2}, {0.5, 129}, {253.0 / 254, 255}, {253.5 / 254, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(snapshot::encode(c.pull), c.byte) << (c.pull ? *c.pull : -999);
    }
}

TEST(Snapshot, DecodesEveryByteBackToItsFraction) {
    EXPECT_EQ(snapshot::decode(0), std::nullopt);
    EXPECT_EQ(snapshot::decode(1), 1.0);
    EXPECT_EQ(snapshot::decode(2), 0.0);
    EXPECT_EQ(snapshot::decode(5), 3.0 / 254);
    for (int byte = 2; byte < 256; ++byte) {
        EXPECT_EQ(snapshot::encode(snapshot::decode(static_cast<std::uint8_t>(byte))), byte);
    }
}

TEST(HeightByte, RoundsHalvesAwayFromZeroAndClamps) {
    const struct {
        // The value is scaled by 255: 0.5 gives 127.5 and so 128, 0.002 gives 0.51 and so 1.
        // Infinity clamps to 255 here, unlike in a snapshot.
        double value;
        int byte;
    } cases[] = {{0.0, 0},   {-0.2, 0},  {std::nan(""), 0},
                 {1.0, 255}, {3.0, 255}, {0.5, 128},
                 {0.002, 1}, {0.001, 0}, {std::numeric_limits<double>::infinity(), 255}};
    for (const auto& c : cases) {
        EXPECT_EQ(heightByte(c.value), c.byte) << c.value;
    }
}

TEST(BigEndian, WritesAndReadsBack) {
    EXPECT_EQ(bigEndian16(0xBEEF), QByteArray("\xBE\xEF", 2));
    // The explicit length keeps the zero bytes, which would otherwise end the literal.
    EXPECT_EQ(bigEndian24(0x700000), QByteArray("\x70\x00\x00", 3));
    EXPECT_EQ(readBigEndian(QByteArray("\x01\x02\x03", 3)), 0x010203u);
}

} // namespace
} // namespace tavrin::link
