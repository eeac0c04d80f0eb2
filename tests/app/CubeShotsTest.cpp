#include "CubeShots.h"
#include "PhoneCubeShots.h"
#include "app/ScreenPlugins.h"

#include "support/KeptShot.h"
#include "support/ShotProbes.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

namespace tavrin::shot {
namespace {

const QSizeF kScreen(393, 852);

// The cube passed between two phones in a state of PhoneCubeModels::states(), rendered as tavrin-shot
// renders it (scale 1) and kept in the shots folder; null without a display.
QImage phoneCube(const QString& state) {
    if (!ui::ScreenShooter::canRender()) {
        return {};
    }
    ui::Environment environment;
    PhoneCubeModels models(environment, kScreen);
    models.prepare(state);
    return test::keptShot(QStringLiteral("phone-cube-") + state, models.request(1));
}

// Pixels of the rectangle that are not the ground `background`: what is drawn there.
int drawnIn(const QImage& image, QRect rect, QColor background) {
    return rect.width() * rect.height() - test::pixelsNear(image, rect, background, 6);
}

// Three phones offer their cubes: the picker's pills wrap onto another line rather than run off screen.
TEST(CubeShots, TheOfferPickerKeepsEveryOfferOnScreen) {
    const QImage offers = phoneCube(QStringLiteral("offers"));
    if (offers.isNull()) {
        GTEST_SKIP() << "no display";
    }
    const QColor ground = offers.pixelColor(5, 600);
    const QRect band(0, 560, 393, 200);
    EXPECT_GT(drawnIn(offers, band, ground), 3000) << "the pills";
    EXPECT_EQ(drawnIn(offers, QRect(0, band.top(), 20, band.height()), ground), 0) << "clear of the left edge";
    EXPECT_EQ(drawnIn(offers, QRect(373, band.top(), 20, band.height()), ground), 0) << "clear of the right edge";
}

// The "Choose an iPhone" panel is opaque: the parked cube behind it does not show through.
TEST(CubeShots, TheNearbyChooserHidesTheCubeBehindIt) {
    const QImage chooser = phoneCube(QStringLiteral("chooser"));
    if (chooser.isNull()) {
        GTEST_SKIP() << "no display";
    }
    // The panel's margins beside its buttons, one over the scrim and one over the cube.
    EXPECT_EQ(chooser.pixelColor(64, 400), chooser.pixelColor(328, 400));
}

} // namespace
} // namespace tavrin::shot
