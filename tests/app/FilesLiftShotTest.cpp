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

} // namespace
} // namespace tavrin::shot
