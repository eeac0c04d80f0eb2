/*
 * Feeds the image decoder and the media probe with small files held in memory and checks the
 * facts, sizes and refusals that come back. Two devices supply the bytes: a plain buffer, and one
 * that pretends to be a very large HEIC file and counts what is read. The counter shows that size
 * limits are applied from the header, before the bulk of a file is touched.
 */
#include "platform/photostore/ImageDecoder.h"

#include "platform/photostore/MediaProbe.h"
#include "support/MediaFixtures.h"

#include <QBuffer>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

namespace tavrin::photostore::test {
namespace {

// Keeps the bytes together with the device that reads them. `data` has to stay declared before
// `buffer`, which is built on its address.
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

    // A fresh device starts at position zero, wherever reading the header left the first one.
    Reading decoding(bytes);
    const auto picture = ImageDecoder::decode(decoding.buffer, {32, 32}, ContentMode::AspectFit);
    ASSERT_TRUE(picture);
    // 64 x 48 fitted into 32 x 32 is halved, limited by the width: 32 x 24.
    EXPECT_EQ(picture->size(), QSize(32, 24));
    const QRgb centre = picture->pixel(16, 12);
    // HEIC is lossy, so the colours are compared within a margin.
    EXPECT_NEAR(qRed(centre), 200, 20);
    EXPECT_NEAR(qGreen(centre), 40, 20);
}

// A HEIC file whose image data box is followed by `padding` zero bytes it claims as its own, counting
// what is read of it; the padding takes no memory.
class PaddedHeic final : public QIODevice {
public:
    explicit PaddedHeic(qint64 padding) : bytes_(heicFixture()), padding_(padding) {
        // The data box comes last: its length grows by the padding.
        const qint64 box = bytes_.lastIndexOf("mdat") - 4;
        // A box starts with its length as four big-endian bytes, followed by its type, hence the
        // step of four back from "mdat". The enlarged length has to fit in 32 bits.
        const quint32 length = qFromBigEndian<quint32>(bytes_.constData() + box) + quint32(padding);
        qToBigEndian(length, bytes_.data() + box);
        open(QIODevice::ReadOnly);
    }
    qint64 size() const override { return bytes_.size() + padding_; }
    qint64 bytesRead = 0;

protected:
    qint64 readData(char* data, qint64 wanted) override {
        // Cut to what is left of the pretended size; `real` is the part of it that comes from the
        // fixture, zero once the position is past it.
        const qint64 count = std::clamp<qint64>(size() - pos(), 0, wanted);
        const qint64 real = std::clamp<qint64>(bytes_.size() - pos(), 0, count);
        std::memcpy(data, bytes_.constData() + pos(), std::size_t(real));
        std::memset(data + real, 0, std::size_t(count - real));
        // Read-ahead by QIODevice passes through here too and is counted.
        bytesRead += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes_;
    qint64 padding_;
};

TEST(ImageDecoderTest, HeicHeaderReadsOnlyWhatItNeeds) {
    PaddedHeic file(8 << 20);
    const auto facts = ImageDecoder::readHeader(file);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->pixelSize, QSize(64, 48));
    EXPECT_LT(file.bytesRead, 64 * 1024);

    // With the fixture's own bytes on top of the padding, the file is just over the limit.
    PaddedHeic oversized(ImageDecoder::maxHeifBytes);
    EXPECT_FALSE(ImageDecoder::readHeader(oversized)) << "refused as decoding would refuse it";
    EXPECT_LT(oversized.bytesRead, 64 * 1024);
}

TEST(ImageDecoderTest, PixelSizeIsCheckedBeforeDecoding) {
    // Same broken data after each header: only the size tells them apart.
    Reading small(pngHeaderClaiming({10, 10}));
    const auto smallHeader = ImageDecoder::readHeader(small.buffer);
    ASSERT_TRUE(smallHeader);
    EXPECT_EQ(smallHeader->pixelSize, QSize(10, 10));

    // The first size breaks the side limit by one with hardly any pixels; the second claims 100
    // million pixels.
    for (const QSize claimed : {QSize(ImageDecoder::maxSide + 1, 1), QSize(10000, 10000)}) {
        SCOPED_TRACE(claimed.width());
        Reading large(pngHeaderClaiming(claimed));
        EXPECT_FALSE(ImageDecoder::readHeader(large.buffer));
        // Reading the header may have moved the position, and decoding should meet the same bytes
        // from the start.
        large.buffer.seek(0);
        EXPECT_FALSE(ImageDecoder::decode(large.buffer, {}, ContentMode::AspectFit));
    }
}

TEST(ImageDecoderTest, ResourceTypeComesFromTheBytes) {
    Reading still(image("jpeg", {8, 8}));
    EXPECT_EQ(MediaProbe::resourceTypeOf(still.buffer), ResourceType::Photo);
    // The text opens with the mark of an XPM picture, which must not be enough to pass as a photo.
    Reading text(QByteArrayLiteral("/* XPM */ is not a photo"));
    EXPECT_EQ(MediaProbe::resourceTypeOf(text.buffer), std::nullopt);
}

} // namespace
} // namespace tavrin::photostore::test
