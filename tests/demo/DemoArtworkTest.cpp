/*
 * Checks what the demo draws at a given moment. A PixelTransferArtwork is filled in by hand with
 * an elapsed time and a progress, then asked for poses, symbols or a whole scene, so no clock
 * runs. Fragments need more: an ArtworkFragments follows the artwork from one moment to the next,
 * because chips come loose as progress passes them. Symbols and fragments share one particle list
 * and are told apart by optics.w, 0 for a symbol and 1 for a fragment.
 */
#include "demo/DemoGeometry.h"
#include "demo/PixelTransferArtwork.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tavrin::demo {
namespace {

const QSizeF kStage(393, 852);
const QSizeF kCard = cubeCardSize(kStage);

// elapsed is counted from the release, so it can be 0 while releasedAt is 10. The destination is
// the source moved right by one stage width, 393, and up to the lane at 0.36 of the height, y =
// 306.72.
PixelTransferArtwork transferring(double elapsed, double progress) {
    PixelTransferArtwork artwork;
    artwork.releasedAt = 10;
    artwork.elapsed = elapsed;
    artwork.transferProgress = progress;
    artwork.releaseSource = QPointF(20, 545);
    artwork.releaseDestination = QPointF(393 + 20, 0.36 * 852);
    artwork.visibleFraction = 0.35;
    return artwork;
}

TEST(DemoArtwork, CardGeometryFollowsTheStage) {
    EXPECT_DOUBLE_EQ(kCard.width(), 0.35 * 393);
    EXPECT_DOUBLE_EQ(kCard.height(), 0.35 * 393 * 1170 / 1344);
    // The width is the smallest of three limits. Here 0.35 · 1000 = 350 is cut to 178; on the 600
    // by 300 stage, 0.35 · 600 = 210 and 178 both give way to 0.39 · 300 = 117.
    EXPECT_EQ(cubeCardSize(QSizeF(1000, 1000)).width(), 178);
    EXPECT_DOUBLE_EQ(cubeCardSize(QSizeF(600, 300)).width(), 0.39 * 300);
}

TEST(DemoArtwork, TheRecoilOvershootsByFourAndAHalfPercentAndSettles) {
    PixelTransferArtwork artwork;
    struct Case {
        double t;
        double value;
    };
    // The peak lies at 0.1824 s, 76 % of the 0.24 s recoil. The scan below steps by 1 ms and
    // passes it 0.4 ms off, hence its wider tolerance.
    const Case cases[] = {{0, 0}, {0.1824, 1.045}, {0.24, 1}, {0.5, 1}};
    for (const Case& c : cases) {
        EXPECT_NEAR(artwork.recoil(c.t), c.value, 1e-12) << c.t;
    }
    double highest = 0;
    for (double t = 0; t < 0.3; t += 0.001) {
        highest = std::max(highest, artwork.recoil(t));
    }
    EXPECT_NEAR(highest, 1.045, 1e-4);

    artwork.reduceMotion = true;
    for (double t = 0; t < 0.3; t += 0.001) {
        ASSERT_LE(artwork.recoil(t), 1.0);
    }
    EXPECT_EQ(artwork.recoil(0.16), 1.0);
}

TEST(DemoArtwork, TheSendingCardLeavesTheFingerAndFloatsAtItsRestPlace) {
    PixelTransferArtwork artwork = transferring(0, 0);
    // The bound of 0.57 card widths decides here: 0.57 · 137.55 = 78.4 beats 0.19 · 393 = 74.67,
    // which keeps the card's left edge on the stage.
    const QPointF rest(std::max(0.19 * 393, 0.57 * kCard.width()), 0.64 * 852);
    EXPECT_EQ(artwork.sourcePose(kStage, kCard, 0).rect.center(), artwork.releaseSource);
    EXPECT_EQ(artwork.sourcePose(kStage, kCard, 0.24).rect.center(), rest);
    // Floating, it tilts and wobbles about the rest place; under reduced motion it stays.
    const CardPose floating = artwork.sourcePose(kStage, kCard, 1.3);
    EXPECT_NE(floating.tilt, 0);
    EXPECT_NE(floating.rect.center(), rest);
    EXPECT_LT(std::abs(floating.rect.center().x() - rest.x()), 11.001);
    artwork.reduceMotion = true;
    EXPECT_EQ(artwork.sourcePose(kStage, kCard, 1.3).rect.center(), rest);
    EXPECT_EQ(artwork.sourcePose(kStage, kCard, 1.3).tilt, 0);
}

TEST(DemoArtwork, LandingMovesTowardTheCentreAlongAStraightOrCurvedPath) {
    const CardPose pose{QRectF(300, 100, 40, 20), 0.2};
    EXPECT_EQ(pose.landing(kStage, 0, true).rect, pose.rect);
    const CardPose straight = pose.landing(kStage, 0.5, false);
    EXPECT_EQ(straight.rect.center(), QPointF((320 + 196.5) / 2, (110 + 426) / 2.0));
    EXPECT_DOUBLE_EQ(straight.tilt, 0.1);
    const CardPose curved = pose.landing(kStage, 0.5, true);
    // On the curve x follows the sine and y one minus the cosine of a quarter turn. Halfway that
    // is about (232.7, 202.6): 71 % of the way across but 29 % of the way down.
    EXPECT_NEAR(curved.rect.center().x(), 320 + (196.5 - 320) * std::sin(std::numbers::pi / 4), 1e-9);
    EXPECT_NEAR(curved.rect.center().y(), 110 + (426 - 110) * (1 - std::cos(std::numbers::pi / 4)), 1e-9);
    EXPECT_EQ(pose.landing(kStage, 1, true).rect.center(), QPointF(196.5, 426));
    EXPECT_EQ(pose.landing(kStage, 1, true).tilt, 0);
}

TEST(DemoArtwork, CardsOfEachMoment) {
    FragmentPlayback none;
    struct Case {
        const char* moment;
        PixelTransferArtwork artwork;
        std::vector<bool> assembling; // the cards in drawing order
    };
    PixelTransferArtwork resting;
    PixelTransferArtwork heldFar;
    heldFar.heldCenter = QPointF(100, 400); // more than half a card from the edge
    PixelTransferArtwork heldIn;
    heldIn.heldCenter = QPointF(30, 545);
    const Case cases[] = {
        {"at rest", resting, {false}},
        {"held far from the edge", heldFar, {false}},
        {"held into the opening", heldIn, {false, false}},
        {"just released", transferring(0.1, 0), {false, false}},
        {"streaming", transferring(1, 0.4), {false, true}},
        {"arrived", transferring(5, 1), {true}},
    };
    for (const Case& c : cases) {
        const DemoScene scene = c.artwork.scene(kStage, none);
        ASSERT_EQ(scene.cards.size(), c.assembling.size()) << c.moment;
        for (std::size_t i = 0; i < c.assembling.size(); ++i) {
            EXPECT_EQ(scene.cards[i].assembling, c.assembling[i]) << c.moment << " card " << i;
        }
        EXPECT_EQ(scene.artworkRange[0], static_cast<float>(253.0 / 1344));
        EXPECT_EQ(scene.artworkRange[1], static_cast<float>(1129.0 / 1344));
    }
    const DemoScene in = heldIn.scene(kStage, none);
    EXPECT_EQ(in.cards[0].rect.center(), QPointF(30, 545));
    // The part pushed out at the left comes in at the right as a second card, centred one stage
    // width further at x = 423. A cube held at x = 30 qualifies because half a card is 68.775
    // wide.
    EXPECT_EQ(in.cards[1].rect.topLeft(), QPointF(393 + 30 - kCard.width() / 2, 0.36 * 852 - kCard.height() / 2));
    // The copy of the part already through the left opening shows at the right for 0.24 s only.
    const DemoScene released = transferring(0.1, 0).scene(kStage, none);
    EXPECT_EQ(released.cards[1].visibleFraction, 0.35);
    EXPECT_EQ(released.cards[1].rect, released.cards[0].rect.translated(393, 0.36 * 852 - 545));
    // At 0.25 s the copy is gone, but progress 0.05 has brought in the assembling card; a copy
    // that stayed longer would make three.
    EXPECT_EQ(transferring(0.25, 0.05).scene(kStage, none).cards.size(), 2U); // sending and arriving
}

TEST(DemoArtwork, SymbolsStreamTheSameOnEveryRunAtMostSixteenALaneAndStopAfterTheArrival) {
    PixelTransferArtwork artwork = transferring(3, 0.6);
    const QRectF card(40, 480, kCard.width(), kCard.height());
    const auto sending = artwork.transferSymbols(card, kStage, 545, false);
    const auto receiving = artwork.transferSymbols(card, kStage, 307, true);
    EXPECT_FALSE(sending.empty());
    EXPECT_LE(sending.size(), 16U);
    EXPECT_LE(receiving.size(), 16U);
    EXPECT_EQ(artwork.transferSymbols(card, kStage, 545, false), sending);
    EXPECT_NE(sending, receiving);
    // For a symbol, optics.z is a whole number from 0 to 51 kept in a float, one for each of the
    // 52 transfer characters.
    for (const auto& glyph : sending) {
        EXPECT_EQ(glyph.optics.w, 0.0F);
        EXPECT_GE(glyph.optics.z, 0.0F);
        EXPECT_LT(glyph.optics.z, 52.0F);
        EXPECT_EQ(glyph.optics.z, std::floor(glyph.optics.z));
        EXPECT_GE(glyph.geometry.z, 8.0F);
        EXPECT_LT(glyph.geometry.z, 12.0F);
        EXPECT_LE(glyph.geometry.x, card.right());
    }
    for (const auto& glyph : receiving) {
        EXPECT_LE(glyph.geometry.x, 393.0F);
        EXPECT_GE(glyph.geometry.x, 393.0F * (1 - 0.85F));
    }
    // completedAt is on the same scale as elapsed. Half a second after it symbols are still
    // running out; 1.25 s after it both lanes are empty.
    artwork.completedAt = 2;
    artwork.elapsed = 2.5;
    EXPECT_FALSE(artwork.transferSymbols(card, kStage, 545, false).empty());
    artwork.elapsed = 2 + 1.25;
    EXPECT_TRUE(artwork.transferSymbols(card, kStage, 545, false).empty());
    EXPECT_TRUE(artwork.transferSymbols(card, kStage, 307, true).empty());
}

TEST(DemoArtwork, ReleasedFragmentsFlyOffAndTheFirstViewOfATransferReleasesNone) {
    QImage opaque(448, 390, QImage::Format_ARGB32_Premultiplied);
    opaque.fill(qRgba(200, 40, 40, 255));
    const DemoChips chips = DemoChips::fromArtwork(opaque);

    ArtworkFragments midway;
    PixelTransferArtwork artwork = transferring(2, 0.5);
    // A transfer first seen at progress 0.5 is taken as the starting point; otherwise the chips
    // already passed would burst out together.
    midway.follow(artwork, kStage, chips);
    EXPECT_TRUE(midway.playback().active.empty());

    ArtworkFragments fragments;
    // Following at progress 0 sets the baseline, so the next call, at 0.12, releases chips in
    // between. The scene is drawn at 0.6 s, 0.05 s later, while they are in flight.
    artwork = transferring(0, 0);
    fragments.follow(artwork, kStage, chips);
    artwork = transferring(0.55, 0.12);
    fragments.follow(artwork, kStage, chips);
    ASSERT_FALSE(fragments.playback().active.empty());
    artwork.elapsed = 0.6;
    const DemoScene scene = artwork.scene(kStage, fragments.playback());
    int fragmentCount = 0;
    for (const auto& glyph : scene.particles) {
        if (glyph.optics.w == 1.0F) {
            ++fragmentCount;
            // A fragment carries its colour in optics.z: 200, 40, 40 is 0xC82828, and a float
            // holds a 24-bit integer exactly.
            EXPECT_EQ(glyph.optics.z, float(0xC82828));
            EXPECT_GT(glyph.optics.y, 0.0F);
        }
    }
    EXPECT_GT(fragmentCount, 0);
    EXPECT_EQ(scene.particles.front().optics.w, 1.0F); // fragments come before symbols

    // A new release starts afresh; reduced motion spawns and draws nothing.
    artwork = transferring(0.05, 0.01);
    artwork.releasedAt = 20;
    fragments.follow(artwork, kStage, chips);
    // Leftovers of the earlier release would have started at 0.55 s, so the first fragment, if
    // there is one, has to carry 0.05.
    EXPECT_TRUE(fragments.playback().active.empty() || fragments.playback().active.front().startedAt == 0.05);
    artwork.reduceMotion = true;
    EXPECT_TRUE(artwork.scene(kStage, fragments.playback()).particles.empty());
}

TEST(DemoArtwork, TheSymbolAlphabetHasFiftyTwoGlyphs) {
    const auto& characters = transferSymbolCharacters();
    ASSERT_EQ(characters.size(), 52U);
    EXPECT_EQ(characters.front(), QStringLiteral("0"));
    EXPECT_EQ(characters[10], QStringLiteral("A"));
    EXPECT_EQ(characters.back(), QStringLiteral("Σ"));
}

} // namespace
} // namespace tavrin::demo
