/*
 * Checks the exposure boost from plain pictures to high dynamic range and back. exposedImage
 * multiplies linear light, boosted adds the wide colour space and the half-float format, and
 * standardRange brings a boost back to what an ordinary screen can show. Pictures of a single
 * colour are used, so it doesn't matter which pixel is read.
 */
#include "preview/PreviewExposure.h"

#include <QColorSpace>
#include <cmath>
#include <gtest/gtest.h>

namespace tavrin::preview {
namespace {

QImage filled(QColor color) {
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

TEST(PreviewExposure, HalfAStopMultipliesTheLinearLightAndKeepsWhatPassesWhite) {
    // Half a stop is a factor of 2^0.5, about 1.414, so white goes from 1 to 1.414 and must not be
    // clipped.
    const QImage exposed = exposure::exposedImage(filled(QColor(255, 255, 255)), 0.5);
    const QColor white = exposed.pixelColor(1, 1);
    EXPECT_NEAR(white.redF(), std::sqrt(2.0), 1e-3);

    // sRGB 188 is about 0.5 in linear light.
    const double linear = std::pow((188 / 255.0 + 0.055) / 1.055, 2.4);
    // About 0.503 * 1.414 = 0.711. Multiplying the encoded value 188 / 255 instead would give
    // about 1.04.
    EXPECT_NEAR(exposure::exposedImage(filled(QColor(188, 188, 188)), 0.5).pixelColor(0, 0).greenF(),
                linear * std::sqrt(2.0), 1e-3);
}

TEST(PreviewExposure, TheBoostIsExtendedLinearDisplayP3InHalfFloats) {
    const auto boosted = exposure::boosted(filled(QColor(255, 255, 255, 255)), 0.5);
    ASSERT_TRUE(boosted);
    EXPECT_EQ(boosted->format(), QImage::Format_RGBA16FPx4);
    EXPECT_TRUE(exposure::isHighDynamicRange(*boosted));
    // These primaries share sRGB's white point, so white keeps equal channels when converted.
    EXPECT_EQ(boosted->colorSpace().primaries(), QColorSpace::Primaries::DciP3D65);
    EXPECT_EQ(boosted->colorSpace().transferFunction(), QColorSpace::TransferFunction::Linear);
    // White stays neutral through the change of primaries, above 1.
    const QColor pixel = boosted->pixelColor(0, 0);
    // The wider tolerance leaves room for half floats, whose steps between 1 and 2 are about
    // 0.001.
    EXPECT_NEAR(pixel.redF(), std::sqrt(2.0), 2e-3);
    EXPECT_NEAR(pixel.blueF(), std::sqrt(2.0), 2e-3);
    // A null picture gives an empty result, not an empty boost.
    EXPECT_FALSE(exposure::boosted(QImage(), 0.5));
}

TEST(PreviewExposure, ABoostShownInStandardRangeIsBrighterAndClipsAtWhite) {
    const QImage shown = exposure::standardRange(*exposure::boosted(filled(QColor(128, 60, 200)), 0.5));
    const QColor pixel = shown.pixelColor(0, 0);
    EXPECT_GT(pixel.red(), 128);
    EXPECT_GT(pixel.green(), 60);
    EXPECT_GT(pixel.blue(), 200);
    // One stop doubles white to 2, which standard range cannot hold, so it comes back as plain
    // white.
    EXPECT_EQ(exposure::standardRange(*exposure::boosted(filled(Qt::white), 1)).pixelColor(0, 0), QColor(Qt::white));
}

TEST(PreviewExposure, OnlyFloatingPointPicturesCountAsHighDynamicRange) {
    EXPECT_FALSE(exposure::isHighDynamicRange(filled(Qt::red)));
    // 16 bits per channel are not enough: these are integers that end at white, so the
    // floating-point format decides, not the depth.
    EXPECT_FALSE(exposure::isHighDynamicRange(filled(Qt::red).convertToFormat(QImage::Format_RGBA64)));
    EXPECT_TRUE(exposure::isHighDynamicRange(filled(Qt::red).convertToFormat(QImage::Format_RGBA32FPx4)));
}

} // namespace
} // namespace tavrin::preview
