#include "platform/photostore/ImageDecoder.h"

#include "platform/photostore/MediaProbe.h"
#include "support/MediaFixtures.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace tavrin::photostore::test {
namespace {

struct Reading {
    explicit Reading(QByteArray bytes) : data(std::move(bytes)), buffer(&data) {
        buffer.open(QIODevice::ReadOnly);
    }
    QByteArray data;
    QBuffer buffer;
};

TEST(ImageDecoderTest, HeicIsReadThroughLibheif) {
    const QByteArray bytes = heicFixture();
    ASSERT_FALSE(bytes.isEmpty());
    Reading header(bytes);
    const auto facts = ImageDecoder::readHeader(header.buffer);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->typeIdentifier, QStringLiteral("public.heic"));
    EXPECT_EQ(facts->pixelSize, QSize(64, 48));

    Reading decoding(bytes);
    const auto picture = ImageDecoder::decode(decoding.buffer, {32, 32}, ContentMode::AspectFit);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), QSize(32, 24));
    const QRgb centre = picture->pixel(16, 12);
    EXPECT_NEAR(qRed(centre), 200, 20);
    EXPECT_NEAR(qGreen(centre), 40, 20);
}

TEST(ImageDecoderTest, PixelSizeIsCheckedBeforeDecoding) {
    // Same broken data after each header: only the size tells them apart.
    Reading small(pngHeaderClaiming({10, 10}));
    const auto smallHeader = ImageDecoder::readHeader(small.buffer);
    ASSERT_TRUE(smallHeader);
    EXPECT_EQ(smallHeader->pixelSize, QSize(10, 10));

    for (const QSize claimed : {QSize(ImageDecoder::maxSide + 1, 1), QSize(10000, 10000)}) {
        SCOPED_TRACE(claimed.width());
        Reading large(pngHeaderClaiming(claimed));
        EXPECT_FALSE(ImageDecoder::readHeader(large.buffer));
        large.buffer.seek(0);
        EXPECT_FALSE(ImageDecoder::decode(large.buffer, {}, ContentMode::AspectFit));
    }
}

TEST(ImageDecoderTest, ResourceTypeComesFromTheBytes) {
    Reading still(image("jpeg", {8, 8}));
    EXPECT_EQ(MediaProbe::resourceTypeOf(still.buffer), ResourceType::Photo);
    Reading text(QByteArrayLiteral("/* XPM */ is not a photo"));
    EXPECT_EQ(MediaProbe::resourceTypeOf(text.buffer), std::nullopt);
}

} // namespace
} // namespace tavrin::photostore::test
