/*
 * Checks when a light has to be drawn, which brightness headroom it gets and when its burn
 * prompt's text is rasterised, without opening a window. The tests hand frames to the
 * coordinator's render, read its answer and then look at the scene it holds. Order matters: render
 * answers false until rendererReady has been called, and that call then takes up the latest frame.
 * The text rasteriser is passed in, so a test can count its runs or use the real one, which the
 * final test checks pixel by pixel.
 */
#include "surface/ui/LightCoordinator.h"
#include "surface/ui/PromptRaster.h"

#include <QColor>
#include <gtest/gtest.h>

namespace tavrin::surface {
namespace {

// The fourth geometry value is the intensity, the part that decides whether a Combined light needs
// drawing: 0 does not, 0.01 already does.
EffectFrame lit(float intensity) {
    EffectFrame frame;
    frame.geometry = {393, 852, 426, intensity};
    return frame;
}

// The third burnBurst value is the burst's age and the fourth its kind; in the cases below, kind 1
// is the clipboard's and kind 2 a file's.
EffectFrame burst(float kind, float age) {
    EffectFrame frame;
    frame.bottom = 1;
    frame.burnBurst = {10, 20, age, kind};
    return frame;
}

// Gives a non-null image for any text, so a prompt never drops out of the scene for want of a
// picture.
QImage whitePrompt(const PromptText&) {
    QImage image(4, 4, QImage::Format_RGBA8888_Premultiplied);
    image.fill(Qt::white);
    return image;
}

// A coordinator whose renderer is ready, counting the prompt rasterisations.
struct ReadyCoordinator {
    // The coordinator's callback holds this object's address, so a ReadyCoordinator must stay
    // where it was made: a copy would go on counting into the first one.
    int rasterised = 0;
    LightCoordinator coordinator;

    explicit ReadyCoordinator(EffectPass pass)
        : coordinator(pass, [this](const PromptText& text) {
              ++rasterised;
              return whitePrompt(text);
          }) {
        coordinator.rendererReady(1);
    }
};

// The scale belongs to the text and x to the pose, so a test can change the one that needs a new
// image or the one that only moves it.
BurnPrompt prompt(double scale, float x = 100) {
    BurnPrompt p;
    p.text = {QStringLiteral("Drop to Burn Photo"), QSizeF(200, 44), 5, 0, scale};
    p.frame.pose = {x, 700, 0, 1};
    return p;
}

TEST(LightCoordinator, AFrameNeedsDrawingWhileItLightsSomething) {
    // The ages 0.5 and 0.9 lie on either side of the point where the Bottom pass stops drawing a
    // clipboard burst. The Embers pass still draws a file burst at age 5 and ignores the side
    // intensity.
    const struct {
        EffectPass pass;
        EffectFrame frame;
        bool needed;
    } cases[] = {
        {EffectPass::Combined, lit(0), false},
        {EffectPass::Combined, lit(0.01F), true},
        {EffectPass::Bottom, burst(1, 0.5F), true},   // a young clipboard burst
        {EffectPass::Bottom, burst(1, 0.9F), false},  // an old one
        {EffectPass::Bottom, burst(2, 0.5F), false},  // a file burst is the embers' to draw
        {EffectPass::Embers, burst(2, 5), true},
        {EffectPass::Embers, burst(1, 0.1F), false},
        {EffectPass::Embers, lit(1), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(frameNeedsDrawing(c.pass, c.frame), c.needed) << static_cast<int>(c.pass) << " " << c.frame.burnBurst.w;
    }
}

TEST(LightCoordinator, HeadroomIsAtLeastOneAndCappedForEmbers) {
    EXPECT_EQ(lightHeadroom(0.8, EffectPass::Combined), 1.0F);
    EXPECT_EQ(lightHeadroom(4.0, EffectPass::Combined), 4.0F);
    // The embers' cap applies only from above: 4.0 comes down to 1.65, while 0.8 is still raised
    // to 1.
    EXPECT_EQ(lightHeadroom(4.0, EffectPass::Embers), 1.65F);
    EXPECT_EQ(lightHeadroom(0.8, EffectPass::Embers), 1.0F);
}

TEST(LightCoordinator, AnIdleLightDrawsOnceToClearAndThenNoMore) {
    ReadyCoordinator ready(EffectPass::Combined);
    auto& c = ready.coordinator;
    // Nothing lit has been drawn yet, so there is nothing to clear and the first dark frame is
    // skipped.
    EXPECT_FALSE(c.render(lit(0), std::nullopt, 1));
    EXPECT_TRUE(c.render(lit(0.5F), std::nullopt, 2));
    EXPECT_EQ(c.scene().frame.lightHeadroom, 2.0F);
    EXPECT_TRUE(c.render(lit(0), std::nullopt, 1)); // clears the light
    EXPECT_FALSE(c.render(lit(0), std::nullopt, 1));
    EXPECT_FALSE(c.render(lit(0), std::nullopt, 1));
}

TEST(LightCoordinator, OnlyTheLatestFrameBeforeTheRendererIsDrawnWithItsPrompt) {
    int rasterised = 0;
    LightCoordinator c(EffectPass::Bottom, [&](const PromptText& text) {
        ++rasterised;
        return whitePrompt(text);
    });
    EXPECT_FALSE(c.render(lit(1), std::nullopt, 1));
    // This frame replaces the one before it, and its prompt is not rasterised while no renderer is
    // there to draw it.
    EXPECT_FALSE(c.render(lit(0.25F), prompt(3), 1));
    EXPECT_EQ(rasterised, 0);
    // The answer is true because the waiting frame is lit; the intensity 0.25 shows that the
    // second frame was kept, not the first.
    EXPECT_TRUE(c.rendererReady(1));
    EXPECT_EQ(c.scene().frame.geometry.w, 0.25F);
    ASSERT_TRUE(c.scene().prompt.has_value());
    EXPECT_FALSE(c.scene().promptImage.isNull());
    EXPECT_EQ(rasterised, 1);
}

TEST(LightCoordinator, ThePromptTextIsRasterisedOnlyWhenItChanges) {
    ReadyCoordinator ready(EffectPass::Bottom);
    auto& c = ready.coordinator;
    EXPECT_TRUE(c.render(lit(0), prompt(3), 1)); // a prompt alone draws
    const quint64 key = c.scene().promptImageKey;
    // Moving from x 100 to 140 changes the pose alone, so the image and its key stay and only the
    // position in the scene is new.
    EXPECT_TRUE(c.render(lit(0), prompt(3, 140), 1));
    EXPECT_EQ(ready.rasterised, 1);
    EXPECT_EQ(c.scene().promptImageKey, key);
    EXPECT_EQ(c.scene().prompt->pose.x, 140.0F);
    // Scale 2 in place of 3 makes a different text, so it is rasterised a second time and the key
    // changes with the image.
    EXPECT_TRUE(c.render(lit(0), prompt(2), 1));
    EXPECT_EQ(ready.rasterised, 2);
    EXPECT_NE(c.scene().promptImageKey, key);
    EXPECT_TRUE(c.render(lit(0), std::nullopt, 1)); // clears the prompt
    EXPECT_FALSE(c.scene().prompt.has_value());
    EXPECT_FALSE(c.render(lit(0), std::nullopt, 1));
}

TEST(LightCoordinator, APromptThatCannotBeRasterisedIsNotDrawnButTheLightIs) {
    LightCoordinator c(EffectPass::Bottom, rasterisePrompt);
    c.rendererReady(1);
    BurnPrompt tiny = prompt(3);
    // The real rasteriser returns a null image for this box, as the last test of the file shows.
    tiny.text.size = QSizeF(24, 40);
    EXPECT_TRUE(c.render(lit(1), tiny, 1));
    EXPECT_FALSE(c.scene().prompt.has_value());
    EXPECT_TRUE(c.render(lit(0), tiny, 1)); // clears the light
    EXPECT_FALSE(c.render(lit(0), tiny, 1)); // a prompt that was never rasterised keeps nothing drawing
}

TEST(PromptRaster, TheTextIsWhiteOnATransparentImageWithItsBleed) {
    PromptText text{QStringLiteral("Drop to Burn Photo"), QSizeF(200, 44), 5, 0, 2};
    const QImage image = rasterisePrompt(text);
    // The 200 × 44 box grows by 5 on each side and is then scaled by 2: (200 + 10) × 2 = 420 and
    // (44 + 10) × 2 = 108.
    ASSERT_EQ(image.size(), QSize(420, 108));
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    int lit = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            // Only fully opaque pixels are compared with white, as the softened edges of the
            // letters are partly transparent.
            if (colour.alpha() == 255) {
                ++lit;
                EXPECT_EQ(colour, QColor(Qt::white));
            }
        }
    }
    EXPECT_GT(lit, 100);
    // A null image is how the rasteriser reports a box it cannot use, and the coordinator then
    // leaves the prompt out.
    for (const QSizeF size : {QSizeF(24, 40), QSizeF(40, 12), QSizeF(-1, 40)}) {
        text.size = size;
        EXPECT_TRUE(rasterisePrompt(text).isNull()) << size.width() << "x" << size.height();
    }
}

} // namespace
} // namespace tavrin::surface
