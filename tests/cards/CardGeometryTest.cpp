/*
 * Checks where cardGeometry puts a card at a given moment: its centre, size, rotation, opacity,
 * tile fade and cancel strip. The tests start from three builders, two of which extend
 * outgoingCard, then change a few inputs and read the result. Time is just the field now, so a
 * test can step forward or back by assigning it and calling again. stackRank, which moves a card
 * between places in a stack, is checked on its own.
 */
#include "CardFixtures.h"
#include "cards/CardGeometry.h"

#include <gtest/gtest.h>
#include <cmath>

namespace tavrin::cards {
namespace {

using namespace fixtures;

const QRectF kBounds(0, 0, 390, 844);

// The base of the other two builders: a single card 160 points wide, released at 10. The edge
// keeps its default, for which the tests expect the card at the x 0 side.
CardGeometryInputs outgoingCard(double fraction, double releasedAt = 10) {
    CardGeometryInputs in;
    in.preview = stack(1, 0);
    in.preview.pose = pose(0.5, fraction, 160, 0.75, 0);
    in.preview.releasedAt = releasedAt;
    in.bounds = kBounds;
    in.bottomInset = 34;
    in.dragSize = QSizeF(160, 213);
    return in;
}

// Clears the release time, so the card keeps its lean and does not float until a test sets
// releasedAt.
CardGeometryInputs incomingCard() {
    CardGeometryInputs in = outgoingCard(0.6);
    in.receiving = true;
    in.preview.releasedAt.reset();
    return in;
}

// The anchor is the slot's centre as a share of the height. The 10 repeats the release time from
// outgoingCard, so the flight into the slot starts with the release. Without a departure the card
// stays in its slot.
CardGeometryInputs queuedCard(double anchor, std::optional<double> departure = std::nullopt) {
    CardGeometryInputs in = outgoingCard(0.6);
    in.queuePosition = OutgoingStackPosition{0, 0, anchor, 10, departure};
    return in;
}

TEST(CardGeometry, AnOutgoingCardShowsItsMirroredShareThenSettlesOnTheEdge) {
    CardGeometryInputs in = outgoingCard(0.3);
    in.now = 10;
    CardGeometry g = cardGeometry(in);
    EXPECT_DOUBLE_EQ(g.size.width(), 160);
    EXPECT_DOUBLE_EQ(g.center.x() + g.size.width() / 2, 0.7 * 160); // 70 % of it inside the screen
    in.reduceMotion = true; // no float, so the settle is exact
    in.now = 10.07;
    // The settle takes 0.14 s from the release. It starts with the centre at 0.7 * 160 - 80 = 32,
    // so 16 points are left half-way, at 10.07. At the end the centre lies on the edge itself, x 0
    // or 390.
    EXPECT_NEAR(cardGeometry(in).center.x(), 160 * 0.2 * 0.5, 1e-9);
    in.now = 10.14;
    EXPECT_NEAR(cardGeometry(in).center.x(), 0, 1e-9);
    in.edge = Edge::Right;
    EXPECT_NEAR(cardGeometry(in).center.x(), 390, 1e-9);
}

TEST(CardGeometry, AnIncomingCardLeansUntilReleasedThenFloats) {
    CardGeometryInputs in = incomingCard();
    in.now = 10;
    EXPECT_DOUBLE_EQ(cardGeometry(in).rotation, -8);
    in.preview.releasedAt = 10;
    in.now = 10.07;
    const double r = 0.07;
    // Two motions overlap: the lean of -8 fades out over 0.14 s, so half is left, while the
    // float's swing of 5 degrees grows in over 0.23 s. Together they give about -4 + 0.47 = -3.53.
    // By 10.5 only the full swing remains.
    EXPECT_NEAR(cardGeometry(in).rotation, 0.5 * -8 + 5 * std::sin(4.5 * r) * (r / 0.23), 1e-9);
    in.now = 10.5;
    EXPECT_NEAR(cardGeometry(in).rotation, 5 * std::sin(4.5 * 0.5), 1e-9);
    in.hasLocalArtwork = true; // artwork leans as its pose says
    in.preview.pose.angle = 3;
    in.preview.releasedAt.reset();
    EXPECT_DOUBLE_EQ(cardGeometry(in).rotation, 3);
}

TEST(CardGeometry, AFlatCardKeepsItsReleasePoseAndDoesNotFloat) {
    CardGeometryInputs in = incomingCard();
    in.flat = true;
    in.preview.releasedAt = 10;
    in.now = 10;
    const CardGeometry first = cardGeometry(in);
    in.now = 11.3;
    // A hop takes 0.24 s, so one begun at 11 would be complete by 11.3 and would show in the
    // centre.
    in.receiptAt = 11; // nor does it hop
    const CardGeometry later = cardGeometry(in);
    EXPECT_EQ(later.center, first.center);
    EXPECT_DOUBLE_EQ(later.rotation, -8);
}

TEST(CardGeometry, TheReceiptHopGrowsWithTheWaitingDepth) {
    struct Case {
        int depth;
        Edge edge;
        double hop;
    };
    // The hop is 36 points plus 7 for each waiting card, counting at most 8: depth 3 gives 57,
    // depths 8 and 20 both give 92. It points away from the edge, hence the minus on the right.
    for (const Case& c : std::vector<Case>{{0, Edge::Left, 36}, {3, Edge::Left, 57}, {8, Edge::Left, 92},
                                          {20, Edge::Left, 92}, {0, Edge::Right, -36}}) {
        CardGeometryInputs in = incomingCard();
        in.edge = c.edge;
        in.now = 12;
        // Taken before receiptAt is set. The unreleased card does not float, so this one value
        // also serves the check at 11.12.
        const double resting = cardGeometry(in).center.x();
        in.receiptAt = 11;
        in.waitingDepth = c.depth;
        EXPECT_NEAR(cardGeometry(in).center.x() - resting, c.hop, 1e-9) << c.depth;
        in.now = 11.12; // half-way: R(2 - R) = 0.75
        EXPECT_NEAR(cardGeometry(in).center.x() - resting, 0.75 * c.hop, 1e-9) << c.depth;
    }
}

TEST(CardGeometry, AStackShiftOvershootsByAnEighthAndSettles) {
    const StackShift shift{2, 0};
    EXPECT_DOUBLE_EQ(stackRank(1, 0, shift, false), 2);
    // 0.1425 is three quarters of the 0.19 s shift. On its way from 2 to 1 the rank has then
    // passed its goal by 0.125, before it comes back. Reduced motion, or no shift, gives the plain
    // rank at once.
    EXPECT_DOUBLE_EQ(stackRank(1, 0.1425, shift, false), 0.875);
    EXPECT_DOUBLE_EQ(stackRank(1, 0.19, shift, false), 1);
    EXPECT_DOUBLE_EQ(stackRank(1, 5, shift, false), 1);
    EXPECT_DOUBLE_EQ(stackRank(1, 0.1, shift, true), 1);
    EXPECT_DOUBLE_EQ(stackRank(3, 0.1, std::nullopt, false), 3);
}

TEST(CardGeometry, AQueuedCardStaysClearOfTheTopAndTheBottom) {
    struct Case {
        double anchor;
        double top;
        double bottom;
    };
    // The slot is 117 by 156 points (0.3 of the width, the preview's aspect).
    for (const Case& c : std::vector<Case>{{0.99, 844 - 34 - 64 - 156, 844 - 34 - 64}, {0.0, 64, 64 + 156},
                                          {0.5, 422 - 78, 422 + 78}}) {
        // Anchor 0.99 would centre the slot near 836, so it is pushed up until its bottom is at
        // 746, 64 points above the bottom inset. Anchor 0 is pushed down to a top of 64, and 0.5
        // needs no correction.
        CardGeometryInputs in = queuedCard(c.anchor);
        in.reduceMotion = true;
        in.now = 20;
        const CardGeometry g = cardGeometry(in);
        EXPECT_NEAR(g.center.y() - g.size.height() / 2, c.top, 1e-9) << c.anchor;
        EXPECT_NEAR(g.center.y() + g.size.height() / 2, c.bottom, 1e-9) << c.anchor;
        EXPECT_NEAR(g.center.x(), 16, 1e-9);
        EXPECT_DOUBLE_EQ(g.rotation, 0);
    }
}

TEST(CardGeometry, AQueuedCardFliesFromItsDropPlaceIntoItsSlot) {
    CardGeometryInputs in = queuedCard(0.5);
    in.now = 10;
    // The flight begins at the dragged width of 160 and within 0.22 s reaches the slot's 117, with
    // the centre 16 points inside the edge and a tilt of -5 degrees.
    const CardGeometry dropped = cardGeometry(in);
    EXPECT_DOUBLE_EQ(dropped.size.width(), 160);
    in.now = 10.22;
    const CardGeometry slotted = cardGeometry(in);
    EXPECT_NEAR(slotted.size.width(), 117, 1e-9);
    EXPECT_NEAR(slotted.center.x(), 16, 1e-9);
    EXPECT_NEAR(slotted.rotation, -5, 1e-9);
}

TEST(CardGeometry, ADepartingCardFadesInTheLastQuarterOrLinearlyWithReducedMotion) {
    struct Case {
        bool reduced;
        double at;
        double opacity;
    };
    // A departure takes 0.26 s. Opacity normally holds at 1 for three quarters of it; 11.234 is at
    // 0.9 of the way, which leaves (1 - 0.9) / 0.25 = 0.4. With reduced motion it falls evenly, so
    // 11.13 gives 0.5. Later times stay at 0.
    for (const Case& c : std::vector<Case>{{false, 11, 1}, {false, 11.13, 1}, {false, 11.234, 0.4},
                                          {false, 11.3, 0}, {true, 11.13, 0.5}, {true, 11.26, 0}}) {
        CardGeometryInputs in = queuedCard(0.5, 11);
        in.reduceMotion = c.reduced;
        in.now = c.at;
        EXPECT_NEAR(cardGeometry(in).opacity, c.opacity, 1e-9) << c.reduced << " " << c.at;
    }
    // The departing card shrinks to a quarter of its slot's width as it leaves through the edge.
    CardGeometryInputs in = queuedCard(0.5, 11);
    in.now = 11.26;
    EXPECT_NEAR(cardGeometry(in).size.width(), 0.25 * 117, 1e-9);
}

TEST(CardGeometry, ALandingArcsIntoTheTileAndTheTilesPictureTakesOverAtTheEnd) {
    CardGeometryInputs in = incomingCard();
    in.preview.releasedAt = 10;
    in.tileImageDiffers = true;
    in.landing = PhotoLanding{QRectF(200, 500, 127, 127), {}, 20, 0.52, std::nullopt};
    in.now = 20;
    const CardGeometry start = cardGeometry(in);
    EXPECT_EQ(start.tileFade, 0);
    EXPECT_TRUE(start.rotation != 0);
    // Progress 0.76 has no crossfade yet; from there the tile's picture covers the card, fully at the end.
    const auto at = [&](double progress) {
        // Invert the smoothstep by bisection.
        double lo = 0, hi = 1;
        // Smoothstep rises steadily from 0 to 1, so each halving keeps the wanted share of time
        // between lo and hi; a progress of 0.5 leads to 0.5. The lambda changes in.now, so checks
        // after it must set the time again.
        for (int i = 0; i < 60; ++i) {
            const double mid = (lo + hi) / 2;
            (mid * mid * (3 - 2 * mid) < progress ? lo : hi) = mid;
        }
        in.now = 20 + lo * 0.52;
        return cardGeometry(in);
    };
    EXPECT_NEAR(at(0.76).tileFade, 0, 1e-6);
    // The crossfade spans the last 0.24 of the progress: (0.88 - 0.76) / 0.24 = 0.5.
    EXPECT_NEAR(at(0.88).tileFade, 0.5, 1e-6);
    in.now = 20.52;
    const CardGeometry end = cardGeometry(in);
    EXPECT_EQ(end.tileFade, 1);
    EXPECT_EQ(end.center, QPointF(263.5, 563.5));
    EXPECT_EQ(end.size, QSizeF(127, 127));
    EXPECT_EQ(end.rotation, 0);
    EXPECT_EQ(end.cornerRadius, 0);
    EXPECT_EQ(end.opacity, 1); // it fades only from its fade mark
    in.landing->fadeStartsAt = 20.6;
    // The closing fade lasts 0.12 s, so half is left 0.06 s after its mark.
    in.now = 20.66;
    EXPECT_NEAR(cardGeometry(in).opacity, 0.5, 1e-9);
}

TEST(CardGeometry, WithReducedMotionALandingCardFadesWhereItIs) {
    CardGeometryInputs in = incomingCard();
    in.reduceMotion = true;
    in.now = 20;
    const CardGeometry resting = cardGeometry(in);
    in.landing = PhotoLanding{QRectF(200, 500, 127, 127), {}, 20, 0.18, std::nullopt};
    // Half of the 0.18 s has passed. The tile's frame is ignored: the card stays put, upright, and
    // only its opacity falls.
    in.now = 20.09;
    const CardGeometry halfway = cardGeometry(in);
    EXPECT_EQ(halfway.center, resting.center);
    EXPECT_NEAR(halfway.opacity, 0.5, 1e-9);
    EXPECT_EQ(halfway.rotation, 0);
}

TEST(CardGeometry, WithoutATileAPhotoFadesInPlaceAndAFileFallsIntoTheBottomTarget) {
    for (const auto section : {link::Destination::Photos, link::Destination::Files}) {
        CardGeometryInputs in = incomingCard();
        in.section = section;
        in.now = 20;
        const CardGeometry resting = cardGeometry(in);
        // With no tile frame the section decides. Both cards end transparent, but the Files card
        // also shrinks to 44 by 44 at the middle of the width, 52 points above the bottom inset.
        in.landing = PhotoLanding{std::nullopt, {}, 20, 0.52, std::nullopt};
        in.now = 20.52;
        const CardGeometry end = cardGeometry(in);
        EXPECT_EQ(end.opacity, 0);
        if (section == link::Destination::Photos) {
            EXPECT_EQ(end.center, resting.center);
        } else {
            EXPECT_EQ(end.center, QPointF(195, 844 - 34 - 52));
            EXPECT_EQ(end.size, QSizeF(44, 44));
        }
    }
}

TEST(CardGeometry, TheCancelStripIsWhereTheCardMeetsTheEdgeColumn) {
    CardGeometryInputs in = queuedCard(0.5);
    in.cancellable = true;
    in.reduceMotion = true;
    in.now = 20;
    const CardGeometry slotted = cardGeometry(in);
    ASSERT_TRUE(slotted.cancelStrip);
    // The slotted card reaches from x -42.5 to 74.5 and the edge column is 44 wide, so the strip
    // is 44 by 156 points, starting at y 344.
    EXPECT_EQ(*slotted.cancelStrip, QRectF(0, 422 - 78, 16 + 58.5, 156).intersected(QRectF(0, 0, 44, 844)));
    in.pullOffset = QPointF(200, 0); // the finger's pull does not move the strip
    EXPECT_EQ(cardGeometry(in).cancelStrip, slotted.cancelStrip);
    in.pullOffset = {};
    in.cancellable = false;
    EXPECT_FALSE(cardGeometry(in).cancelStrip);
    // A card landed far from its edge has none.
    in.cancellable = true;
    in.returnLayoutTime = 20;
    in.landing = PhotoLanding{QRectF(200, 500, 127, 127), {}, 20, 0.31, 20.31};
    in.reduceMotion = false;
    in.now = 20.31;
    // The tile begins at x 200, well past the 44 point column, so nothing overlaps although the
    // card is still cancellable.
    EXPECT_FALSE(cardGeometry(in).cancelStrip);
}

TEST(CardGeometry, ACubeCardFollowsItsFlight) {
    CardGeometryInputs in = incomingCard();
    in.bounds = QRectF(0, 100, 390, 744);
    in.cubeFlight = preview::PairingCubeFlight{id(5), QPointF(50, 300), QPointF(200, 600), 200, 10, QString(), 1, 10};
    in.now = 10;
    const CardGeometry g = cardGeometry(in);
    // The bounds start at y 100, so the flight's y of 300 becomes 200.
    EXPECT_EQ(g.center, QPointF(50, 200)); // in the overlay's own space
    EXPECT_EQ(g.size, QSizeF(200, 200));
    EXPECT_DOUBLE_EQ(g.rotation, 10);
}

} // namespace
} // namespace tavrin::cards
