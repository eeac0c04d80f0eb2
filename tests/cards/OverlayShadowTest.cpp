#include "cards/OverlayShadow.h"

#include <QImage>
#include <gtest/gtest.h>

namespace tavrin::cards {
namespace {

int darkest(const QImage& mask) {
    int most = 0;
    for (int y = 0; y < mask.height(); ++y) {
        for (int x = 0; x < mask.width(); ++x) {
            most = std::max(most, qAlpha(mask.pixel(x, y)));
        }
    }
    return most;
}

const QSizeF kBounds(400, 800);
const ShadowShape kCard{QPointF(200, 400), QSizeF(160, 220), 0, 20, 1};

TEST(OverlayShadow, OverlappingCardsCastOneShadowNoDarkerThanOne) {
    const QImage one = OverlayShadow::mask({kCard}, kBounds, 1);
    ShadowShape second = kCard;
    second.center += QPointF(30, 20);
    second.rotation = 9;
    const QImage two = OverlayShadow::mask({kCard, second}, kBounds, 1);
    EXPECT_NEAR(darkest(one), 0.36 * 255, 3);
    EXPECT_EQ(darkest(two), darkest(one)); // one layer: where the cards overlap it does not darken twice
}

TEST(OverlayShadow, TheShadowFallsBelowTheCardsAndFadesWithItsStrength) {
    const QImage mask = OverlayShadow::mask({kCard}, kBounds, 1);
    const double scale = OverlayShadow::kMaskScale;
    // 7 points lower: just below the card's bottom edge it is darker than just above its top edge.
    const int x = int(200 * scale);
    EXPECT_GT(qAlpha(mask.pixel(x, int((400 + 110 + 8) * scale))), qAlpha(mask.pixel(x, int((400 - 110 - 8) * scale))));
    // Blurred over tens of points: soft beyond the card, nothing far away.
    EXPECT_GT(qAlpha(mask.pixel(int((200 + 80 + 16) * scale), int(400 * scale))), 0);
    EXPECT_EQ(qAlpha(mask.pixel(1, 1)), 0);
    EXPECT_NEAR(darkest(OverlayShadow::mask({kCard}, kBounds, 0.5)), darkest(mask) / 2.0, 2);
    EXPECT_EQ(darkest(OverlayShadow::mask({kCard}, kBounds, 0)), 0);
    EXPECT_EQ(darkest(OverlayShadow::mask({}, kBounds, 1)), 0);
}

} // namespace
} // namespace tavrin::cards
