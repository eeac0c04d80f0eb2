#include "EdgeShots.h"
#include "ui/ScreenShooter.h"

#include <QColor>
#include <QImage>
#include <QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <gtest/gtest.h>

#include <functional>

Q_IMPORT_QML_PLUGIN(tavrin_surfacePlugin)
Q_IMPORT_QML_PLUGIN(tavrin_uiPlugin)

namespace tavrin::shot {
namespace {

constexpr QSize kPhone(393, 852);
const QColor kBackdrop(0x14, 0x16, 0x1c);

// Renders the edge lights of a state as tavrin-shot does, keeps the PNG in the shots folder, and
// returns the image (null without a display).
QImage renderEdge(const QString& state, const std::function<void(surface::EffectFrameFeed&, surface::EffectFrameFeed&)>& set) {
    surface::EffectFrameFeed side;
    surface::EffectFrameFeed bottom;
    set(side, bottom);
    QQmlEngine engine;
    ui::ScreenShooter shooter(engine);
    const auto shot = shooter.render({QStringLiteral("tavrin.surface"), QStringLiteral("EdgeLights"),
                                      {{QStringLiteral("sideFeed"), QVariant::fromValue(&side)},
                                       {QStringLiteral("bottomFeed"), QVariant::fromValue(&bottom)},
                                       {QStringLiteral("backdrop"), kBackdrop}},
                                      kPhone, 1});
    EXPECT_TRUE(shot.error.isEmpty()) << shot.error.toStdString();
    const QString folder = qEnvironmentVariable("TAVRIN_SHOT_FOLDER", QStringLiteral(TAVRIN_SHOTS));
    EXPECT_FALSE(ui::ScreenShooter::save(shot.image, folder, QStringLiteral("edge-") + state).isEmpty());
    return shot.image;
}

bool isBackdrop(const QImage& image, int x, int y) {
    return image.pixelColor(x, y) == kBackdrop;
}

TEST(EdgeShots, EachStateLightsWhereItShould) {
    if (!ui::ScreenShooter::canRender()) GTEST_SKIP() << "no display";
    const QImage idle = renderEdge(QStringLiteral("idle"), [](auto& side, auto& bottom) { EdgeScenes::idle(side, bottom); });
    for (const QPoint p : {QPoint(0, 0), QPoint(0, 426), QPoint(196, 851), QPoint(392, 851)}) {
        EXPECT_TRUE(isBackdrop(idle, p.x(), p.y())) << p.x() << "," << p.y();
    }

    const QImage pulled = renderEdge(QStringLiteral("pulled-left"),
                                     [](auto& side, auto&) { EdgeScenes::pulledLeft(side, QSizeF(kPhone), 0.75F); });
    EXPECT_GT(pulled.pixelColor(0, 426).lightness(), kBackdrop.lightness() + 60);
    EXPECT_TRUE(isBackdrop(pulled, 392, 426));

    const QImage receipt = renderEdge(QStringLiteral("receipt"), [](auto& side, auto&) { EdgeScenes::receipt(side, QSizeF(kPhone)); });
    const QColor edge = receipt.pixelColor(1, 426);
    EXPECT_GT(edge.green(), edge.red() + 40);

    const QImage burn = renderEdge(QStringLiteral("burn-prompt"), [](auto&, auto& bottom) { EdgeScenes::burnPrompt(bottom, QSizeF(kPhone)); });
    const QColor rim = burn.pixelColor(196, 851);
    EXPECT_GT(rim.red(), rim.blue());
    int white = 0;
    for (int y = 852 - 140; y < 852 - 100; ++y) {
        for (int x = 100; x < 293; ++x) {
            white += burn.pixelColor(x, y).lightness() > 230 ? 1 : 0;
        }
    }
    EXPECT_GT(white, 50); // the prompt's text
    EXPECT_TRUE(isBackdrop(burn, 196, 100));
}

} // namespace
} // namespace tavrin::shot
