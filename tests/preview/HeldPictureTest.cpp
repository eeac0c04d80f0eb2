/*
 * Checks that HeldPicture::greyed replaces colour by grey and leaves each pixel's alpha alone,
 * with an opaque, a half transparent and a clear pixel.
 */
#include "preview/ui/HeldPicture.h"

#include <gtest/gtest.h>

namespace tavrin::preview {
namespace {

TEST(HeldPicture, AGreyedPictureKeepsItsTransparency) {
    QImage picture(3, 1, QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgba(255, 0, 0, 255));
    picture.setPixel(1, 0, qRgba(0, 0, 255, 128));
    picture.setPixel(2, 0, qRgba(0, 0, 0, 0));
    const QImage grey = HeldPicture::greyed(picture);
    // qGray weighs red, green and blue 11, 16 and 5 out of 32, so full red becomes 87 and full
    // blue 39.
    const QRgb expected[] = {qRgba(qGray(255, 0, 0), qGray(255, 0, 0), qGray(255, 0, 0), 255),
                             qRgba(qGray(0, 0, 255), qGray(0, 0, 255), qGray(0, 0, 255), 128), qRgba(0, 0, 0, 0)};
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(grey.pixel(x, 0), expected[x]) << x;
    }
}

} // namespace
} // namespace tavrin::preview
