#include "surface/ui/SurfaceLights.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace tavrin::surface {
namespace {

EffectFrame litSide(float headerFraction = 0) {
    EffectFrame frame;
    frame.geometry = {390, 844, 422, 0.8F};
    frame.headerLightFraction = headerFraction;
    return frame;
}

SurfaceLightFrame tick(const EffectFrame& side, bool tabActive = true, bool tabReady = true) {
    SurfaceLightFrame frame;
    frame.effects.frame = side;
    frame.effects.tabActive = tabActive;
    frame.effects.surfaceBounds = QRectF(0, 40, 390, 804);
    frame.bottom.bottom = 1;
    frame.bottom.geometry = {804, 390, 195, 0.6F};
    frame.embers.burnBurst = {100, 500, 0.5F, 2};
    frame.tabReady = tabReady;
    return frame;
}

BurnPromptSample placedPrompt() {
    return {{195, 600}, 0.01F, 1, PromptText{QStringLiteral("Drop to Burn Photo"), QSizeF(200, 30), 5, 0, 3}};
}

TEST(SurfaceLights, EachLightGetsItsFrameAndTheSideLightGoesDarkWhereItMust) {
    struct Case {
        const char* name;
        EffectFrame side;
        bool tabActive;
        bool sideLit;
        bool headerLit;
    };
    EffectFrame bottomFrame = litSide();
    bottomFrame.bottom = 0.6F;
    const Case cases[] = {
        {"a lit side frame", litSide(), true, true, false},
        {"a lit side frame with a header", litSide(0.1F), true, true, true},
        {"a hidden tab", litSide(0.1F), false, false, true},
        {"a bottom frame", bottomFrame, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RoutedLights lights = routeLights(tick(c.side, c.tabActive), std::nullopt);
        EXPECT_EQ(lights.side, c.sideLit ? c.side : idleEffectFrame());
        if (c.headerLit) {
            EffectFrame header = c.side;
            header.lightAboveHeader = 1;
            EXPECT_EQ(lights.header, header);
        } else {
            EXPECT_EQ(lights.header, idleEffectFrame());
        }
        EXPECT_EQ(lights.bottom, tick(c.side).bottom);
        EXPECT_EQ(lights.embers, tick(c.side).embers);
    }
}

TEST(SurfaceLights, TheBottomLightDrawsThePlacedPromptInTheSurfacesCoordinatesOnlyWhileTheTabIsReady) {
    const BurnPromptSample placed = placedPrompt();
    const RoutedLights ready = routeLights(tick(litSide()), placed);
    ASSERT_TRUE(ready.prompt.has_value());
    EXPECT_EQ(ready.prompt->frame.pose, (Float4{195, 560, 0.01F, 1})); // 40 below the window's top
    EXPECT_EQ(ready.prompt->text, placed.text);

    EXPECT_FALSE(routeLights(tick(litSide(), true, false), placed).prompt.has_value());
    EXPECT_FALSE(routeLights(tick(litSide()), std::nullopt).prompt.has_value());
}

TEST(SurfaceLights, FeedsFollowEveryTickAndTheLayoutValuesSignalOnlyWhenTheyChange) {
    SurfaceLights lights;
    QSignalSpy effects(&lights, &SurfaceLights::effectsChanged);
    lights.placeBurnPrompt(placedPrompt());
    lights.show(tick(litSide()));
    EXPECT_EQ(lights.sideFeed()->frame(), litSide());
    EXPECT_EQ(lights.bottomFeed()->frame(), tick(litSide()).bottom);
    EXPECT_TRUE(lights.bottomFeed()->prompt().has_value());
    EXPECT_EQ(lights.embersFeed()->frame(), tick(litSide()).embers);
    EXPECT_EQ(lights.surfaceBounds(), QRectF(0, 40, 390, 804));
    EXPECT_EQ(effects.count(), 1);

    EffectFrame dimmer = litSide();
    dimmer.geometry.w = 0.2F;
    lights.show(tick(dimmer));
    EXPECT_EQ(lights.sideFeed()->frame(), dimmer);
    EXPECT_EQ(effects.count(), 1); // the same layout values

    lights.placeBurnPrompt(std::nullopt);
    SurfaceLightFrame hidden = tick(dimmer, false);
    hidden.effects.rightEdge = true;
    lights.show(hidden);
    EXPECT_FALSE(lights.bottomFeed()->prompt().has_value());
    EXPECT_EQ(lights.sideFeed()->frame(), idleEffectFrame());
    EXPECT_FALSE(lights.tabActive());
    EXPECT_TRUE(lights.rightEdge());
    EXPECT_EQ(effects.count(), 2);
}

} // namespace
} // namespace tavrin::surface
