#include "FilesShots.h"

#include "support/KeptShot.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace tavrin::shot {
namespace {

// A held file with two more stacked under it, drawn as tavrin-shot draws it: each card takes its
// file's picture as it is made, so the tab's QML has nothing to warn of.
TEST(FilesLiftShot, TheLiftedCardsTakeTheirPicturesWithoutAWarning) {
    if (!ui::ScreenShooter::canRender()) {
        GTEST_SKIP() << "no display";
    }
    ui::Environment environment;
    FilesModels files;
    files.scene.lifted = 2;
    test::LogCapture log;
    ASSERT_FALSE(test::keptShot(QStringLiteral("files-lifted"), files.request(environment, 1)).isNull());
    const QStringList warnings = log.lines().filter(QStringLiteral(".qml:"));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

// The cube file the other phone did not take, halfway back to its cell: the tab draws it where its flight
// puts it, in the video's dark left half, over what would be the tab's pale background.
TEST(FilesLiftShot, TheTabDrawsTheCubeFlyingBackIntoItsCell) {
    if (!ui::ScreenShooter::canRender()) {
        GTEST_SKIP() << "no display";
    }
    ui::Environment environment;
    FilesModels files;
    files.scene.cubeReturning = true;
    const QImage image = test::keptShot(QStringLiteral("files-cube-return"), files.request(environment, 1));
    ASSERT_FALSE(image.isNull());
    const QRectF cube = files.returningCube();
    ASSERT_FALSE(cube.isEmpty());
    const QColor drawn = image.pixelColor((cube.center() - QPointF(cube.width() / 4, 0)).toPoint());
    EXPECT_LT(drawn.lightness(), 120) << drawn.name().toStdString();
    EXPECT_GT(drawn.blue(), drawn.red() + 60) << drawn.name().toStdString();
}

} // namespace
} // namespace tavrin::shot
