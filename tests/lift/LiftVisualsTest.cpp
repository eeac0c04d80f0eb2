/*
 * Checks where the cards of a lift are drawn. The first tests call plain functions that turn a
 * lift, the bounds and the reduced-motion flag into a pose, and compare the result with worked-out
 * numbers. The last test drives a controller on a virtual clock and asks the layer for poses at
 * chosen times, so a spring can be looked at 0.1 s and 1 s after it starts without real waiting.
 */
#include "LiftFixture.h"
#include "lift/LiftLayer.h"
#include "lift/LiftVisuals.h"

namespace tavrin::lift::testing {
namespace {

Lift liftAt(LiftStage stage, std::optional<QRectF> destination = std::nullopt) {
    Lift lift;
    lift.image = picture(300, 400);
    lift.source = QRectF(0, 300, 100, 100);
    lift.sourceRadius = 3;
    lift.sourceRotation = 2;
    lift.location = QPointF(200, 400);
    lift.stage = stage;
    lift.destination = destination;
    return lift;
}

TEST(LiftVisuals, TheLeadCardByStage) {
    const QRectF bounds(0, 0, 400, 800);
    // 3:4 in 400 x 800: 0.51 of the width wide.
    const QSizeF drag(204, 272);
    // Half of 204 is 102 and half of 272 is 136, so the card is centred on the location (200, 400)
    // and its top left corner is at (98, 264).
    const QRectF under(QPointF(200 - 102, 400 - 136), drag);
    const QRectF tile(100, 100, 100, 100);
    struct Case {
        const char* name;
        LiftStage stage;
        std::optional<QRectF> destination;
        bool reduce;
        CardPose expected;
    };
    // After the frame come radius, rotation, scale and opacity. The 3 and 2 of the touching case
    // are the source values set in liftAt. Reduced motion takes away tilt, shrinking and sinking
    // but keeps the fade. Departing moves the card's centre to x = -32, outside the left edge,
    // while y stays at 400.
    const Case cases[] = {
        {"touching sits on its tile", LiftStage::Touching, {}, false, {{0, 300, 100, 100}, 3, 2, 1, 1}},
        {"held under the finger, tilted", LiftStage::Held, {}, false, {under, 26, -8, 1, 1}},
        {"held, level with reduced motion", LiftStage::Held, {}, true, {under, 26, 0, 1, 1}},
        {"burning shrinks and fades", LiftStage::Burning, {}, false, {under, 26, -8, 0.12, 0}},
        {"burning only fades with reduced motion", LiftStage::Burning, {}, true, {under, 26, 0, 1, 0}},
        {"returning into its tile", LiftStage::Returning, tile, false, {tile, 0, 0, 1, 1}},
        {"returning without a tile sinks", LiftStage::Returning, {}, false, {under.translated(0, 48), 26, -8, 0.8, 0}},
        {"returning without a tile fades in place", LiftStage::Returning, {}, true, {under, 26, 0, 1, 0}},
        {"departing through the left edge", LiftStage::Departing, {}, false,
         {QRectF(QPointF(-32 - 102, 400 - 136), drag), 26, -8, 0.12, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(visuals::leadCard(liftAt(c.stage, c.destination), bounds, c.reduce), c.expected);
    }
}

TEST(LiftVisuals, CompanionsStartOnTheirTilesFanOutAndReturnHome) {
    const QRectF bounds(0, 0, 400, 800);
    Lift lift = liftAt(LiftStage::Held);
    StackPhoto photo;
    photo.source = QRectF(300, 300, 100, 100);
    photo.joined = false;
    EXPECT_EQ(visuals::stackedCard(lift, photo, 1, bounds, false).frame, photo.source);

    photo.joined = true;
    const CardPose fanned = visuals::stackedCard(lift, photo, 1, bounds, false);
    // The lead's held pose from the table above, frame and tilt, is what the companion's slot is
    // computed from.
    const link::TavrinFilePreview::Layout lead{QRectF(QPointF(98, 264), QSizeF(204, 272)), -8};
    const auto slot = link::TavrinFilePreview::stackLayout(1, lead);
    EXPECT_EQ(fanned.frame, slot.rect);
    EXPECT_DOUBLE_EQ(fanned.rotation, slot.angle);
    EXPECT_EQ(visuals::stackedCard(lift, photo, 1, bounds, true).rotation, 0);

    lift.stage = LiftStage::Returning;
    EXPECT_EQ(visuals::stackedCard(lift, photo, 1, bounds, false).opacity, 0); // no tile: fades where it is
    photo.destination = QRectF(0, 0, 50, 50);
    EXPECT_EQ(visuals::stackedCard(lift, photo, 1, bounds, false), (CardPose{QRectF(0, 0, 50, 50), 0, 0, 1, 1}));
}

TEST(LiftVisuals, TheShadowShowsOnlyWhileHeldOrDepartingAndNeverOnceLanded) {
    for (const auto& [stage, opacity] : {std::pair{LiftStage::Touching, 0.0}, {LiftStage::Held, 1.0},
                                        {LiftStage::Burning, 0.0}, {LiftStage::Departing, 1.0}}) {
        EXPECT_EQ(visuals::shadowOpacity(liftAt(stage)), opacity);
    }
    // Held alone would give 1, so the 0 below comes from the landed flag.
    Lift landed = liftAt(LiftStage::Held);
    landed.landed = true;
    EXPECT_EQ(visuals::shadowOpacity(landed), 0);
}

class LiftLayerTest : public LiftFixture {};

TEST_F(LiftLayerTest, CardsSpringFromTheTileToTheFingerAndFollowItWithoutLag) {
    animation::FrameClock clock(scheduler);
    LiftLayer layer(*controller, clock, [this] { return bounds; });
    hold(0, {200, 400}, picture(300, 400));
    ASSERT_EQ(layer.rowCount(), 1);
    const double start = scheduler.clock().mediaTime();
    EXPECT_EQ(layer.poseAt(0, start).frame, tile(0));
    settle();
    // The spring is on its way at 0.1 s, and there at 1 s.
    const CardPose early = layer.poseAt(0, start + 0.1);
    // The width runs from the tile's 100 to the held card's 204; strictly between them means the
    // spring has started and not yet arrived.
    EXPECT_GT(early.frame.width(), 100);
    EXPECT_LT(early.frame.width(), 204);
    scheduler.advance(1);
    EXPECT_NEAR(layer.poseAt(0, start + 1).frame.width(), 204, 0.01);
    EXPECT_GT(clock.framesDelivered(), 30u);
    // No time passes between this move and the next pose, so the centre has to follow the finger
    // directly instead of through a new spring.
    moveTo(0, {100, 400});
    EXPECT_NEAR(layer.poseAt(0, scheduler.clock().mediaTime()).frame.center().x(), 100, 1e-9);
    // A tapped photo shows on its tile and is in its slot a spring later; it is drawn behind the lead.
    controller->addToStack(asset(5), picture(100, 100), tile(5));
    ASSERT_EQ(layer.rowCount(), 2);
    // Rows follow drawing order, back to front, so row 0 is now the tapped photo and no longer the
    // lead.
    EXPECT_EQ(layer.poseAt(0, scheduler.clock().mediaTime()).frame, tile(5));
    settle();
    scheduler.advance(1);
    EXPECT_NE(layer.poseAt(0, scheduler.clock().mediaTime()).frame, tile(5));
    EXPECT_TRUE(layer.shown());
    EXPECT_EQ(layer.shadowOpacity(), 1);
}

} // namespace
} // namespace tavrin::lift::testing
