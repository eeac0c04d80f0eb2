#include "FilesShots.h"
#include "ui/services/SymbolImageProvider.h"

#include "support/LogCapture.h"

#include <QQmlEngine>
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
    QQmlEngine engine;
    engine.addImageProvider(QStringLiteral("symbol"), new ui::SymbolImageProvider);
    ui::ScreenShooter shooter(engine);
    test::LogCapture log;
    const auto shot = shooter.render(files.request(environment, 1));
    ASSERT_TRUE(shot.error.isEmpty()) << shot.error.toStdString();
    const QStringList warnings = log.lines().filter(QStringLiteral(".qml:"));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace tavrin::shot
