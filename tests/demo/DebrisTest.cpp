/*
 * Pins down the numbers behind the dissolving artwork: the random sequence, the colours sampled
 * from an image, the chips made from them and the threshold at each place. Sampling turns an image
 * into a fixed grid of optional colours; a seed then decides which cells become chips and gives
 * each chip a random value. Many expected values are exact results, so changing a constant, a
 * rounding or the order of the draws fails a test even where the picture would look much the same.
 */
#include "demo/Debris.h"
#include "demo/DemoRandom.h"
#include "demo/DissolveFront.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

namespace tavrin::demo {
namespace {

// The image has one pixel for each cell, so no scaling mixes other colours into the sampled one.
// setPixel stores the premultiplied channels as given; setPixelColor would premultiply them again.
QImage gridImage(QRgb premultipliedPixel) {
    QImage image(kDebrisColumns, kDebrisRows, QImage::Format_RGBA8888_Premultiplied);
    image.fill(Qt::transparent);
    image.setPixel(0, 0, premultipliedPixel);
    return image;
}

TEST(DemoRandom, DrawsTheTopTwentyFourBitsOfEachStep) {
    // Worked out independently: state·0x27BB2EE687B0B0FD + 0xB504F32D mod 2^64, state >> 40 over 2^24.
    DemoRandom random(17);
    // The order of these lines matters, since each call moves the state on. The largest possible
    // result is (2^24 - 1) / 2^24, so a draw stays below 1.
    EXPECT_DOUBLE_EQ(random.next(), 0.6383989453315735);
    EXPECT_DOUBLE_EQ(random.next(), 0.6787924766540527);
    EXPECT_DOUBLE_EQ(random.next(), 0.15117919445037842);
}

// In the first case red is 100 × 255 / 128 = 199.2, so 199, and green is 50 × 255 / 128 = 99.6, so
// 100. Alpha 72 is kept and 71 is dropped, which fixes the limit for faint cells between the two.
TEST(Debris, SamplesUnpremultiplyRoundingHalvesAwayFromZeroAndSkipFaintCells) {
    struct Case {
        int red, green, blue, alpha; // premultiplied
        std::optional<DebrisSample> expected;
    };
    const Case cases[] = {
        {100, 50, 25, 128, DebrisSample{199U << 16 | 100U << 8 | 50U, 128 / 255.0F}},
        // 1·255/102 = 2.5 exactly: away from zero gives 3, not the even 2.
        {1, 1, 0, 102, DebrisSample{3U << 16 | 3U << 8, 102 / 255.0F}},
        {255, 255, 255, 255, DebrisSample{0xFFFFFF, 1}},
        {72, 0, 72, 72, DebrisSample{0xFF00FF, 72 / 255.0F}},
        {71, 71, 71, 71, std::nullopt},
        {0, 0, 0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto samples = sampleDebrisColors(gridImage(qRgba(c.red, c.green, c.blue, c.alpha)));
        ASSERT_EQ(samples.size(), std::size_t(kDebrisColumns * kDebrisRows));
        EXPECT_EQ(samples[0], c.expected) << c.red << " " << c.alpha;
        EXPECT_FALSE(samples[1].has_value());
    }
}

TEST(Debris, NoArtworkOrATransparentOneGivesNoChips) {
    // A null image still gives a grid of full size, so its result can go to debrisChips like any
    // other.
    EXPECT_EQ(sampleDebrisColors(QImage()).size(), std::size_t(kDebrisColumns * kDebrisRows));
    EXPECT_TRUE(debrisChips(sampleDebrisColors(QImage()), kOutgoingSeed).empty());
    QImage clear(448, 390, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    EXPECT_TRUE(debrisChips(sampleDebrisColors(clear), kIncomingSeed).empty());
}

// The opaque image gives all 94 × 82 = 7708 cells a sample, so here the chip count depends on the
// seed alone. The first chip sits at the centre of column 2 in row 0, 2.5 / 94 across. One draw
// more or less would shift the sequence for all the cells after it.
TEST(Debris, ChipsAreTheSameOnEveryRunAndCostOneDrawPerCellAndOneMorePerChip) {
    QImage opaque(448, 390, QImage::Format_ARGB32_Premultiplied);
    opaque.fill(qRgba(10, 20, 30, 255));
    const auto colors = sampleDebrisColors(opaque);
    struct Case {
        std::uint64_t seed;
        std::size_t count;
        QPointF first;
        double firstRandom;
    };
    // Worked out independently for a grid where every cell has a sample.
    const Case cases[] = {
        {kOutgoingSeed, 3248, QPointF(2.5 / 94, 0.5 / 82), 0.9015553593635559},
        {kIncomingSeed, 3124, QPointF(2.5 / 94, 0.5 / 82), 0.7891942858695984},
    };
    for (const Case& c : cases) {
        const auto chips = debrisChips(colors, c.seed);
        ASSERT_EQ(chips.size(), c.count) << c.seed;
        EXPECT_EQ(chips.front().position, c.first);
        EXPECT_DOUBLE_EQ(chips.front().random, c.firstRandom);
        EXPECT_EQ(chips.front().color, (DebrisSample{0x0A141E, 1}));
        EXPECT_EQ(debrisChips(colors, c.seed), chips);
    }
    EXPECT_EQ(debrisChips(colors, kOutgoingSeed)[1].position, QPointF(3.5 / 94, 0.5 / 82));
}

// 4294967295 is 2^32 - 1, which is what -1 becomes in 32 unsigned bits, so both name one cell. At
// whole coordinates noise gives the lattice value itself.
TEST(DissolveFront, LatticeWrapsInUnsignedArithmeticSoNegativeCellsHashLikeAnyOther) {
    // Worked out independently.
    EXPECT_DOUBLE_EQ(DissolveFront::latticeValue(0, 0, false), -1.0);
    EXPECT_DOUBLE_EQ(DissolveFront::latticeValue(-1, -1, false), 0.05671778439002062);
    EXPECT_DOUBLE_EQ(DissolveFront::latticeValue(-1, -1, true), 0.9769588769359885);
    EXPECT_DOUBLE_EQ(DissolveFront::latticeValue(3, -7, true), -0.663080796520943);
    // Cells 2^32 apart are the same cell.
    EXPECT_EQ(DissolveFront::latticeValue(-1, -1, false), DissolveFront::latticeValue(4294967295LL, 4294967295LL, false));
    EXPECT_DOUBLE_EQ(DissolveFront::noise(-2.3, 1.7, false), 0.2931172587472342);
    EXPECT_DOUBLE_EQ(DissolveFront::noise(5.25, -0.5, true), -0.11167124437323572);
    EXPECT_EQ(DissolveFront::noise(-4, 9, true), DissolveFront::latticeValue(-4, 9, true));
}

// Thresholds are held between 0.002 and 0.998, and (0.05, 0.5) and (0.99, 0.99) land on those
// limits. The loops then try the centre of every third cell both ways, 28 × 32 = 896 places, and
// ASSERT stops at the first one out of bounds.
TEST(DissolveFront, ThresholdsFollowTheFrontAndStayWithinTheirBounds) {
    const DissolveFront front{QSizeF(136.5, 136.5 * 1170 / 1344), 3};
    struct Case {
        QPointF position;
        double expected;
    };
    // Worked out independently; (0.25, 0.3) and (0.2, 0.8) fall in the squeezed start.
    const Case cases[] = {
        {{0.5, 0.5}, 0.5109457808789183}, {{0.25, 0.3}, 0.09067382812500001}, {{0.2, 0.8}, 0.061279296875},
        {{0.9, 0.1}, 0.998},              {{0.05, 0.5}, 0.002},               {{0.99, 0.99}, 0.998},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(front.threshold(c.position), c.expected, 1e-12) << c.position.x() << ", " << c.position.y();
    }
    for (int row = 0; row < kDebrisRows; row += 3) {
        for (int column = 0; column < kDebrisColumns; column += 3) {
            const double t = front.threshold(QPointF((column + 0.5) / kDebrisColumns, (row + 0.5) / kDebrisRows));
            ASSERT_GE(t, 0.002);
            ASSERT_LE(t, 0.998);
        }
    }
}

} // namespace
} // namespace tavrin::demo
