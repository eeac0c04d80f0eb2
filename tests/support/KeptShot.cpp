/*
 * Renders one request with a QML engine made for that call alone, and writes the picture under the
 * caller's name when TAVRIN_SHOT_FOLDER is set and not empty.
 */
#include "KeptShot.h"

#include "ui/services/SymbolImageProvider.h"

#include <QQmlEngine>
#include <gtest/gtest.h>

namespace tavrin::test {

QImage keptShot(const QString& name, const ui::ShotRequest& request) {
    QQmlEngine engine;
    engine.addImageProvider(QStringLiteral("symbol"), new ui::SymbolImageProvider); // the engine owns it
    ui::ScreenShooter shooter(engine);
    const auto shot = shooter.render(request);
    // The checks are non-fatal, so the save and the return still run after a failed render.
    EXPECT_TRUE(shot.error.isEmpty()) << shot.error.toStdString();
    if (const QString folder = qEnvironmentVariable("TAVRIN_SHOT_FOLDER"); !folder.isEmpty()) {
        EXPECT_FALSE(ui::ScreenShooter::save(shot.image, folder, name).isEmpty());
    }
    return shot.image;
}

} // namespace tavrin::test
