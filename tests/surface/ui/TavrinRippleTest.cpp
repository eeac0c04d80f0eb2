/*
 * Checks the path from an effect frame to a refracted tile. The helper turns one frame with known
 * numbers into a ripple value through rippleOf, and the tests compare its fields, ask refracts
 * about tiles near its edge, and publish it to a TavrinRippleState. TavrinRefraction and the QML
 * item read that state, so a publish is what moves the light for them. Most expected numbers
 * follow from the surface rectangle and the helper's frame.
 */
#include "support/LogCapture.h"
#include "surface/ui/TavrinRipple.h"

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <limits>

namespace tavrin::surface {
namespace {

// The origin is off zero so that a tile's place in the surface differs from its place in the
// scene; the right edge is at 410 and the bottom at 820.
const QRectF kSurface(10, 20, 400, 800);

PhoneTavrinRipple lit(bool bottom = false) {
    EffectFrame frame;
    frame.geometry.w = 0.8F;
    frame.pulsePhase = 1.5F;
    frame.gradient = {0.1F, 0.2F, 0.3F, 0.4F};
    frame.motion.x = 2.5F;
    return rippleOf(kSurface, 0.6F, frame, bottom, false);
}

TEST(TavrinRipple, ASurfacesFrameBecomesItsRippleAndReducedMotionStillsIt) {
    const PhoneTavrinRipple ripple = lit();
    EXPECT_EQ(ripple.bounds, kSurface);
    EXPECT_EQ(ripple.pull, 0.6F);
    EXPECT_EQ(ripple.strength, 0.8F);
    EXPECT_EQ(ripple.phase, 1.5F);
    EXPECT_EQ(ripple.prism, (Float4{0.1F, 0.2F, 0.3F, 0.4F}));
    EXPECT_EQ(ripple.elapsed, 2.5F);

    // With reduced motion a frame of full intensity still gives strength 0, and even a tile in the
    // lit corner is left alone.
    EffectFrame frame;
    frame.geometry.w = 1;
    const PhoneTavrinRipple still = rippleOf(kSurface, 1, frame, false, true);
    EXPECT_EQ(still.strength, 0.0F);
    EXPECT_FALSE(refracts(still, QRectF(10, 20, 50, 50)));
}

TEST(TavrinRipple, OnlyTilesWithinReachOfTheLitEdgeAreRefracted) {
    // Reaching the limit exactly is not enough: a tile starting at x = 10 + 257 = 267 is out, one
    // at 266 is in. From the bottom the limit is y = 820 - 513 = 307, so a tile ending there is
    // out and one ending at 308 is in.
    const double sideReach = 1 + 0.64 * kSurface.width();     // 257 points from the left side
    const double bottomReach = 1 + 0.64 * kSurface.height();  // 513 points from the bottom
    const struct {
        bool bottom;
        QRectF tile;
        bool refracted;
    } cases[] = {
        {false, QRectF(kSurface.left() + sideReach, 100, 60, 60), false},
        {false, QRectF(kSurface.left() + sideReach - 1, 100, 60, 60), true},
        {false, QRectF(kSurface.left() - 30, 100, 60, 60), true},
        {true, QRectF(300, kSurface.bottom() - bottomReach - 60, 60, 60), false},
        {true, QRectF(300, kSurface.bottom() - bottomReach + 1 - 60, 60, 60), true},
        {true, QRectF(kSurface.left() + sideReach + 50, kSurface.bottom() - 60, 60, 60), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(refracts(lit(c.bottom), c.tile), c.refracted) << c.bottom << " " << c.tile.x() << "," << c.tile.y();
    }
    EXPECT_FALSE(refracts(PhoneTavrinRipple{}, QRectF(0, 0, 10, 10)));
}

TEST(TavrinRipple, EveryLaneCountsInEqualityAndTheStateSignalsOnlyChanges) {
    PhoneTavrinRipple later = lit();
    later.elapsed += 1.0F / 60;
    EXPECT_FALSE(later == lit());
    PhoneTavrinRipple broken = lit();
    // NaN is unequal to itself, so a ripple holding one must differ even from its own copy.
    broken.prism.y = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(broken == broken);

    TavrinRippleState state;
    QSignalSpy changes(&state, &TavrinRippleState::changed);
    QSignalSpy lighting(&state, &TavrinRippleState::litChanged);
    // The state starts out equal to a default ripple, so this publish changes nothing and must
    // stay silent.
    state.publish(PhoneTavrinRipple{});
    EXPECT_EQ(changes.count(), 0);
    state.publish(lit());
    state.publish(lit());
    EXPECT_EQ(changes.count(), 1);
    state.publish(later);
    EXPECT_EQ(changes.count(), 2);
    // The light came once; its frames do not count as coming again.
    EXPECT_EQ(lighting.count(), 1);
    EXPECT_TRUE(state.lit());

    PhoneTavrinRipple faint = lit();
    // A strength just above zero already counts as unlit, which is the second change of lit.
    faint.strength = 0.001F;
    state.publish(faint);
    EXPECT_FALSE(state.lit());
    EXPECT_EQ(lighting.count(), 2);
}

TEST(TavrinRefraction, GivesTheShaderTheTilesPlaceAndAPaddedLayer) {
    TavrinRippleState state;
    state.publish(lit(true));
    TavrinRefraction refraction;
    refraction.setState(&state);
    refraction.setTileFrame(QRectF(110, 720, 80, 60));
    refraction.setHasTransparentMargin(true);
    EXPECT_TRUE(refraction.enabled());
    // The layer is wider than the 80 by 60 tile by 26 on the left and right and by 18 above and
    // below: 80 + 52 = 132 and 60 + 36 = 96.
    EXPECT_EQ(refraction.layerRect(), QRectF(-26, -18, 132, 96));
    // The tile's corner relative to the surface, 110 - 10 and 720 - 20, followed by the surface's
    // size.
    EXPECT_EQ(refraction.placement(), QVector4D(100, 700, 400, 800));
    EXPECT_EQ(refraction.bottom(), 1.0);
    EXPECT_EQ(refraction.transparentMargin(), 1.0);
    EXPECT_FLOAT_EQ(float(refraction.pull()), 0.6F);

    QSignalSpy changes(&refraction, &TavrinRefraction::changed);
    state.publish(PhoneTavrinRipple{});
    EXPECT_EQ(changes.count(), 1);
    EXPECT_FALSE(refraction.enabled());
}

// A tile that keeps its margin clear while the light is at the bottom, as the Files cells do, follows the
// light moving between the side and the bottom without Qt finding a binding loop.
TEST(TavrinRefracted, AMarginThatFollowsTheBottomLightMakesNoBindingLoop) {
    QQmlEngine engine;
    // Declared before the tile, so that it outlives the item that points to it.
    TavrinRippleState state;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport tavrin.surface\n"
                      "TavrinRefracted { id: tile; width: 80; height: 60; hasTransparentMargin: tile.bottomRipple }\n",
                      QUrl());
    const std::unique_ptr<QObject> tile(
        component.createWithInitialProperties({{QStringLiteral("ripple"), QVariant::fromValue(&state)}}));
    ASSERT_TRUE(tile) << component.errorString().toStdString();
    const test::LogCapture log;
    // Bottom, side and bottom again, so the margin's binding has to follow a change in both
    // directions.
    for (const bool bottom : {true, false, true}) {
        state.publish(lit(bottom));
        QCoreApplication::processEvents();
        EXPECT_EQ(tile->property("bottomRipple").toBool(), bottom);
        EXPECT_EQ(tile->property("hasTransparentMargin").toBool(), bottom);
    }
    EXPECT_FALSE(log.contains(QStringLiteral("Binding loop"))) << log.lines().join(u'\n').toStdString();
}

} // namespace
} // namespace tavrin::surface
