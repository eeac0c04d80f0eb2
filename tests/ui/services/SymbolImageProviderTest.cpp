/*
 * Requests symbol images and checks their size and colour. The size follows the request within
 * limits, and the colour comes from a query after the symbol's name, with the icon's own colour as
 * the fallback. Colours are compared through a single opaque pixel.
 */
#include "ui/services/SymbolImageProvider.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace tavrin::ui {
namespace {

// The colour of the first fully opaque pixel, or nothing when there is none.
std::optional<QRgb> firstOpaquePixel(const QImage& image) {
    // Goes row by row from the top left. Pixels on smoothed edges are partly transparent and may
    // not carry the exact colour, so they are passed over.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) == 255) {
                return image.pixel(x, y);
            }
        }
    }
    return std::nullopt;
}

TEST(SymbolImageProvider, SizesFollowTheRequestWithinLimits) {
    SymbolImageProvider provider;
    // Without a size the image is 48 by 48, and a single given side is used for both. Each side is
    // limited to 1024 on its own, so 5000 by 9000 comes out square.
    const struct {
        QSize requested;
        QSize expected;
    } cases[] = {
        {QSize(), QSize(48, 48)},
        {QSize(20, 0), QSize(20, 20)},
        {QSize(0, 30), QSize(30, 30)},
        {QSize(44, 28), QSize(44, 28)},
        {QSize(5000, 9000), QSize(1024, 1024)},
    };
    for (const auto& test : cases) {
        QSize reported;
        const QImage image = provider.requestImage(QStringLiteral("xmark"), &reported, test.requested);
        EXPECT_EQ(image.size(), test.expected) << test.requested.width() << "x" << test.requested.height();
        EXPECT_EQ(reported, test.expected);
    }
}

TEST(SymbolImageProvider, TintsWithTheColourOfTheQuery) {
    SymbolImageProvider provider;
    // In an id, %23 stands for the # of a hex colour. An unknown colour does not fail the request:
    // the icon keeps its own colour and a message is logged.
    const struct {
        const char* id;
        std::optional<QRgb> colour; // nothing: the icon's own colour
        bool logged;
    } cases[] = {
        {"checkmark?color=white", qRgb(255, 255, 255), false},
        {"checkmark?color=%23ff0000", qRgb(255, 0, 0), false},
        {"checkmark?color=nonsense", std::nullopt, true},
        {"checkmark", std::nullopt, false},
    };
    // Read from an untinted image, this is what the cases without a colour are compared with.
    const std::optional<QRgb> own =
        firstOpaquePixel(provider.requestImage(QStringLiteral("checkmark"), nullptr, QSize(24, 24)));
    ASSERT_TRUE(own.has_value());
    for (const auto& test : cases) {
        // A new capture for each case, so that the message of one request is not counted for the
        // next.
        test::LogCapture log;
        const QImage image = provider.requestImage(QString::fromUtf8(test.id), nullptr, QSize(24, 24));
        EXPECT_EQ(firstOpaquePixel(image), test.colour.value_or(*own)) << test.id;
        EXPECT_EQ(log.contains(QStringLiteral("Unknown symbol colour")), test.logged) << test.id;
    }
}

} // namespace
} // namespace tavrin::ui
