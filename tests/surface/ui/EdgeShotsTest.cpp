#include "EdgeShots.h"
#include "support/KeptShot.h"

#include <QColor>
#include <QImage>
#include <QtQml/QQmlExtensionPlugin>
#include <gtest/gtest.h>

#include <functional>

Q_IMPORT_QML_PLUGIN(tavrin_surfacePlugin)
Q_IMPORT_QML_PLUGIN(tavrin_uiPlugin)

namespace tavrin::shot {
namespace {

constexpr QSize kPhone(393, 852);
const QColor kBackdrop(0x14, 0x16, 0x1c);

// Renders a state as tavrin-shot does, keeps the PNG (NAME.png) in the shots folder, and returns the
// image (null without a display).
QImage renderShot(const QString& name, const std::function<ui::ShotRequest(EdgeModels&)>& prepare) {
    EdgeModels models;
    return test::keptShot(name, prepare(models));
}

// The edge lights of a state, kept as edge-STATE.png.
QImage renderEdge(const QString& state, const std::function<void(EdgeModels&)>& set) {
    return renderShot(QStringLiteral("edge-") + state, [&](EdgeModels& models) {
        set(models);
        return EdgeScenes::request(models, kPhone, 1);
    });
}

// A state of the surface over its stand-in tab, kept as surface-STATE.png.
QImage renderSurface(const QString& state, const std::function<void(EdgeModels&)>& set) {
    return renderShot(QStringLiteral("surface-") + state, [&](EdgeModels& models) {
        set(models);
        return SurfaceScenes::request(models, kPhone, 1);
    });
}

// White pixels inside a box of the image: where a burn prompt's text is drawn.
int promptTextPixels(const QImage& image, const QRect& box = QRect(100, 852 - 140, 193, 40)) {
    int white = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            white += image.pixelColor(x, y).lightness() > 230 ? 1 : 0;
        }
    }
    return white;
}

bool isBackdrop(const QImage& image, int x, int y) {
    return image.pixelColor(x, y) == kBackdrop;
}

TEST(EdgeShots, EachStateLightsWhereItShould) {
    if (!ui::ScreenShooter::canRender()) GTEST_SKIP() << "no display";
    const QImage idle = renderEdge(QStringLiteral("idle"), [](EdgeModels& m) { EdgeScenes::idle(m.sideLight, m.bottomLight); });
    for (const QPoint p : {QPoint(0, 0), QPoint(0, 426), QPoint(196, 851), QPoint(392, 851)}) {
        EXPECT_TRUE(isBackdrop(idle, p.x(), p.y())) << p.x() << "," << p.y();
    }

    const QImage pulled = renderEdge(QStringLiteral("pulled-left"),
                                     [](EdgeModels& m) { EdgeScenes::pulledLeft(m.sideLight, QSizeF(kPhone), 0.75F); });
    EXPECT_GT(pulled.pixelColor(0, 426).lightness(), kBackdrop.lightness() + 60);
    EXPECT_TRUE(isBackdrop(pulled, 392, 426));

    const QImage receipt = renderEdge(QStringLiteral("receipt"), [](EdgeModels& m) { EdgeScenes::receipt(m.sideLight, QSizeF(kPhone)); });
    const QColor edge = receipt.pixelColor(1, 426);
    EXPECT_GT(edge.green(), edge.red() + 40);

    const QImage burn = renderEdge(QStringLiteral("burn-prompt"), [](EdgeModels& m) { EdgeScenes::burnPrompt(m.bottomLight, QSizeF(kPhone)); });
    const QColor rim = burn.pixelColor(196, 851);
    EXPECT_GT(rim.red(), rim.blue());
    const int white = promptTextPixels(burn);
    EXPECT_GT(white, 50); // the prompt's text
    EXPECT_TRUE(isBackdrop(burn, 196, 100));
}

// The plume rises from the middle of the bottom edge, no higher than its area.
TEST(EdgeShots, TheRecoveryPlumeRisesFromTheMiddleOfTheBottomWithinItsArea) {
    if (!ui::ScreenShooter::canRender()) GTEST_SKIP() << "no display";
    const QImage plume = renderEdge(QStringLiteral("recovery-plume"),
                                    [](EdgeModels& m) { EdgeScenes::recoveryPlume(m, QSizeF(kPhone), 0.6); });
    const int plumeTop = 852 - static_cast<int>(EdgeScenes::kPlumeBottomInset + 214);
    const QColor foot = plume.pixelColor(196, 852 - 30);
    EXPECT_GT(foot.lightness(), kBackdrop.lightness() + 80);
    EXPECT_GT(foot.blue(), foot.red()); // the resting blue, whitened at its core
    EXPECT_GT(foot.lightness(), plume.pixelColor(20, 852 - 30).lightness() + 40);
    EXPECT_GT(foot.lightness(), plume.pixelColor(196, 852 - 160).lightness());
    for (const QPoint p : {QPoint(196, plumeTop - 1), QPoint(196, 100), QPoint(0, 426), QPoint(392, 426)}) {
        EXPECT_TRUE(isBackdrop(plume, p.x(), p.y())) << p.x() << "," << p.y();
    }
}

// The surface lays its lights over the tab: the side light the tab placed over its tiles, mirrored for
// the right edge, and the bottom light with the prompt over everything.
TEST(EdgeShots, TheSurfaceLightsItsTabWhereEachStateShould) {
    if (!ui::ScreenShooter::canRender()) GTEST_SKIP() << "no display";
    const QSizeF size(kPhone);
    const QImage idle = renderSurface(QStringLiteral("idle"), [&](EdgeModels& m) { SurfaceScenes::idle(m, size); });
    const QColor tile = idle.pixelColor(5, 200); // the first tile, 2 points in from the left edge
    EXPECT_FALSE(tile == kBackdrop);
    EXPECT_TRUE(isBackdrop(idle, 196, 20));
    EXPECT_TRUE(isBackdrop(idle, 196, 851));

    const QImage left = renderSurface(QStringLiteral("pulled-left"), [&](EdgeModels& m) { SurfaceScenes::pulled(m, size, false); });
    EXPECT_GT(left.pixelColor(5, 200).lightness(), tile.lightness() + 40); // lit over the tile
    EXPECT_GT(left.pixelColor(0, 20).lightness(), kBackdrop.lightness() + 40);
    EXPECT_EQ(left.pixelColor(387, 200), idle.pixelColor(387, 200)); // the far side as it was

    const QImage right = renderSurface(QStringLiteral("pulled-right"), [&](EdgeModels& m) { SurfaceScenes::pulled(m, size, true); });
    EXPECT_GT(right.pixelColor(392, 20).lightness(), kBackdrop.lightness() + 40);
    EXPECT_TRUE(isBackdrop(right, 0, 20));

    // Sent and confirmed: the receipt's green on the edge.
    const QImage receipt = renderSurface(QStringLiteral("receipt"), [&](EdgeModels& m) { SurfaceScenes::receipt(m, size); });
    const QColor edge = receipt.pixelColor(1, 426);
    EXPECT_GT(edge.green(), edge.red() + 40);
    EXPECT_GT(edge.green(), edge.blue());

    const QImage burn = renderSurface(QStringLiteral("burn"), [&](EdgeModels& m) { SurfaceScenes::burn(m, size); });
    const QColor rim = burn.pixelColor(196, 851);
    EXPECT_GT(rim.red(), rim.blue());
    const QRect promptBox = SurfaceScenes::promptRect(size).toAlignedRect();
    EXPECT_GT(promptTextPixels(burn, promptBox), 50); // the prompt's text, risen to its place over the tiles
    EXPECT_EQ(promptTextPixels(burn, promptBox.translated(0, 120)), 0);
    EXPECT_TRUE(isBackdrop(burn, 0, 20)); // the composed frame is the bottom's: no side light
}

} // namespace
} // namespace tavrin::shot
