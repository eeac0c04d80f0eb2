/*
 * Checks how one tick of the surface is split among its lights, and how the transfer flash is
 * painted. The pure function routeLights decides what each light shows; SurfaceLights applies it
 * on show, passes the frames to its feeds and signals effectsChanged when a layout value differs.
 * TransferFlashItem reads the flash from the same SurfaceLights object. The tests start from a
 * tick in which the lights all have something to show, so a dark one has been held back by the
 * routing.
 */
#include "surface/ui/SurfaceLights.h"
#include "surface/ui/TransferFlashItem.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace tavrin::surface {
namespace {

// With the default fraction of 0 the header light stays dark; anything above it, such as 0.1,
// lights the header too.
EffectFrame litSide(float headerFraction = 0) {
    EffectFrame frame;
    frame.geometry = {390, 844, 422, 0.8F};
    frame.headerLightFraction = headerFraction;
    return frame;
}

// The bounds start 40 below the window's top, so that a mix-up of window and surface coordinates
// shows in the results.
SurfaceFrame tick(const EffectFrame& side, bool tabActive = true) {
    SurfaceFrame frame;
    frame.effects.frame = side;
    frame.effects.tabActive = tabActive;
    frame.effects.surfaceBounds = QRectF(0, 40, 390, 804);
    frame.bottomLight.bottom = 1;
    frame.bottomLight.geometry = {804, 390, 195, 0.6F};
    frame.emberLight.burnBurst = {100, 500, 0.5F, 2};
    frame.flash = TransferFlash{};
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
    // A side frame whose bottom value is set belongs to the bottom light, so both the side and the
    // header light must ignore it.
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
        const RoutedLights lights = routeLights(tick(c.side, c.tabActive), true, std::nullopt);
        // A dark light receives the whole idle frame, not its own frame with the intensity taken
        // out.
        EXPECT_EQ(lights.side, c.sideLit ? c.side : idleEffectFrame());
        if (c.headerLit) {
            EffectFrame header = c.side;
            // The header's frame is the side frame with this one value changed, and it does not
            // depend on the tab being active.
            header.lightAboveHeader = 1;
            EXPECT_EQ(lights.header, header);
        } else {
            EXPECT_EQ(lights.header, idleEffectFrame());
        }
        EXPECT_EQ(lights.bottom, tick(c.side).bottomLight);
        EXPECT_EQ(lights.embers, tick(c.side).emberLight);
        EXPECT_EQ(lights.flash.has_value(), c.tabActive); // the flash only over an active tab
    }
}

TEST(SurfaceLights, TheBottomLightDrawsThePlacedPromptInTheSurfacesCoordinatesOnlyWhileTheTabIsReady) {
    const BurnPromptSample placed = placedPrompt();
    const RoutedLights ready = routeLights(tick(litSide()), true, placed);
    ASSERT_TRUE(ready.prompt.has_value());
    // The prompt is placed at (195, 600) in the window. The surface begins at (0, 40), so x stays
    // 195 and y becomes 560.
    EXPECT_EQ(ready.prompt->frame.pose, (Float4{195, 560, 0.01F, 1})); // 40 below the window's top
    EXPECT_EQ(ready.prompt->text, placed.text);

    // Each of the two conditions is dropped in turn: first the tab is not ready, then no prompt is
    // placed.
    EXPECT_FALSE(routeLights(tick(litSide()), false, placed).prompt.has_value());
    EXPECT_FALSE(routeLights(tick(litSide()), true, std::nullopt).prompt.has_value());
}

TEST(SurfaceLights, FeedsFollowEveryTickAndTheLayoutValuesSignalOnlyWhenTheyChange) {
    SurfaceLights lights;
    QSignalSpy effects(&lights, &SurfaceLights::effectsChanged);
    // The prompt is placed before show, so the frame shown next can carry it to the bottom feed.
    lights.placeBurnPrompt(placedPrompt());
    lights.show(tick(litSide()), true);
    EXPECT_EQ(lights.sideFeed()->frame(), litSide());
    EXPECT_EQ(lights.bottomFeed()->frame(), tick(litSide()).bottomLight);
    EXPECT_TRUE(lights.bottomFeed()->prompt().has_value());
    EXPECT_EQ(lights.embersFeed()->frame(), tick(litSide()).emberLight);
    EXPECT_TRUE(lights.flash().has_value());
    EXPECT_EQ(lights.surfaceBounds(), QRectF(0, 40, 390, 804));
    // Several layout values differ from their defaults here, yet one show gives one signal.
    EXPECT_EQ(effects.count(), 1);

    EffectFrame dimmer = litSide();
    dimmer.geometry.w = 0.2F;
    lights.show(tick(dimmer), true);
    EXPECT_EQ(lights.sideFeed()->frame(), dimmer);
    EXPECT_EQ(effects.count(), 1); // the same layout values

    lights.placeBurnPrompt(std::nullopt);
    // The tab and the edge both change in this tick, and the count rises by just one, to 2.
    SurfaceFrame hidden = tick(dimmer, false);
    hidden.effects.rightEdge = true;
    lights.show(hidden, true);
    EXPECT_FALSE(lights.bottomFeed()->prompt().has_value());
    EXPECT_EQ(lights.sideFeed()->frame(), idleEffectFrame());
    EXPECT_FALSE(lights.tabActive());
    EXPECT_TRUE(lights.rightEdge());
    EXPECT_FALSE(lights.flash().has_value());
    EXPECT_EQ(effects.count(), 2);
}

// The image starts out transparent, so any alpha in it was painted by the item.
QImage paintFlash(TransferFlashItem& item) {
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    item.paint(&painter);
    return image;
}

TEST(TransferFlash, PaintsEachStreakAsAGlowInTheFlashsColourRoundAWhiteCoreAndNothingWithoutAFlash) {
    SurfaceLights lights;
    TransferFlashItem item;
    item.setSize(QSizeF(100, 100));
    // The item keeps reading from these lights, which are declared before it and so outlive it.
    item.setLights(&lights);
    SurfaceFrame frame = tick(litSide());
    TransferFlash flash; // cyan
    // The glow covers x 10 to 70 and y 40 to 60, the core x 30 to 50 and y 47 to 53. So (40, 50)
    // lies in the core, (20, 50) in the glow alone and (90, 90) outside both.
    flash.streaks[0] = {QRectF(10, 40, 60, 20), QRectF(30, 47, 20, 6), 1, 1};
    frame.flash = flash;
    lights.show(frame, true);
    const QImage lit = paintFlash(item);
    const QColor core = lit.pixelColor(40, 50);
    // Cyan has no red of its own, so a high red value can only come from the white core.
    EXPECT_GT(core.red(), 240);
    EXPECT_GT(core.alpha(), 240);
    const QColor glow = lit.pixelColor(20, 50); // inside the glow, outside the core
    EXPECT_GT(glow.alpha(), 20);
    EXPECT_GT(glow.green(), glow.red());
    EXPECT_EQ(lit.pixelColor(90, 90).alpha(), 0);

    frame.flash.reset();
    lights.show(frame, true);
    const QImage dark = paintFlash(item);
    EXPECT_EQ(dark.pixelColor(40, 50).alpha(), 0);
}

} // namespace
} // namespace tavrin::surface
