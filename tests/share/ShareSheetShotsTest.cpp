#include "ShareShots.h"

#include "support/KeptShot.h"
#include "support/ShotProbes.h"

#include <QColor>
#include <QImage>
#include <QtQml/QQmlExtensionPlugin>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(tavrin_sharePlugin)
Q_IMPORT_QML_PLUGIN(tavrin_uiPlugin)
Q_IMPORT_QML_PLUGIN(tavrin_previewPlugin)

namespace tavrin::shot {
namespace {

// Renders the sheet in a state as tavrin-shot does (scale 1), keeps it as NAME.png in the shots folder
// under CTest, and returns the image; null without a display.
QImage render(const QString& state, bool dark) {
    if (!ui::ScreenShooter::canRender()) {
        return {};
    }
    ui::Environment environment;
    if (dark) {
        environment.setColorScheme(ui::Environment::ColorScheme::Dark);
    }
    ShareScene scene(environment);
    EXPECT_TRUE(scene.prepare(state)) << state.toStdString();
    const QString name = QStringLiteral("share-sheet-%1%2").arg(state, dark ? QStringLiteral("-dark") : QString());
    return test::keptShot(name, scene.request(1));
}

using tavrin::test::inkIn;

bool near(QColor a, QColor b) { return test::sameColourWithin(a, b, 24); }

// The title bar's leading end, where Cancel or Close stands.
const QRect kCancel(8, 8, 70, 28);
// The sheet's left margin beside the card, where nothing but the drifting particles is drawn.
const QRect kMargin(0, 60, 8, 260);

// The bar under the desktop's name: 128 points from x = 68, around y = 389.
const QRect kBar(68, 385, 128, 8);

TEST(ShareSheetShots, SendingShowsTheBarFilledToItsPercentage) {
    const QImage light = render(QStringLiteral("sending"), false);
    if (light.isNull()) {
        GTEST_SKIP() << "no display";
    }
    ASSERT_EQ(light.size(), QSize(420, 410));
    const QColor teal(0x30, 0xb0, 0xc7);
    // 40 % of 128 points: teal to x ≈ 119, the track after it.
    int filled = 0;
    for (int x = kBar.left(); x <= kBar.right(); ++x) {
        bool tealInColumn = false;
        for (int y = kBar.top(); y <= kBar.bottom(); ++y) {
            tealInColumn = tealInColumn || near(light.pixelColor(x, y), teal);
        }
        filled += tealInColumn ? 1 : 0;
    }
    EXPECT_NEAR(filled, 51, 3);
    EXPECT_GT(inkIn(light, kCancel, Qt::white), 20) << "Cancel while sending";
}

TEST(ShareSheetShots, TheConfirmationShowsTheGreenCheckAndNoCancel) {
    for (const bool dark : {false, true}) {
        const QImage done = render(QStringLiteral("done"), dark);
        if (done.isNull()) {
            GTEST_SKIP() << "no display";
        }
        const QColor background = dark ? QColor(Qt::black) : QColor(Qt::white);
        // The sheet keeps its background: the particles, seeded anew in each run, drift over a few of
        // the margin's pixels at most.
        EXPECT_GT(test::pixelsNear(done, kMargin, background, 0), kMargin.width() * kMargin.height() * 9 / 10) << dark;
        const QColor green = dark ? QColor(0x30, 0xd1, 0x58) : QColor(0x34, 0xc7, 0x59);
        // The check's circle at the row's trailing end, left of the footer's padding.
        EXPECT_TRUE(near(done.pixelColor(392, 378), green)) << dark;
        EXPECT_EQ(inkIn(done, kCancel, background), 0) << "no button once it arrived";
    }
}

TEST(ShareSheetShots, AnUnreachableDesktopOffersRetryAndALeavingCardIsOnItsWayOut) {
    const QImage failed = render(QStringLiteral("failed"), false);
    if (failed.isNull()) {
        GTEST_SKIP() << "no display";
    }
    const QColor tint(0x00, 0x7a, 0xff);
    int retry = 0;
    for (int y = 355; y < 400; ++y) {
        for (int x = 330; x < 400; ++x) {
            retry += near(failed.pixelColor(x, y), tint) ? 1 : 0;
        }
    }
    EXPECT_GT(retry, 30) << "Retry's tinted label";

    // Half-way out the card stands left of the middle: more of it on the left half of the stage.
    const QImage leaving = render(QStringLiteral("leaving"), false);
    EXPECT_GT(inkIn(leaving, QRect(0, 60, 210, 250), Qt::white), 4 * inkIn(leaving, QRect(210, 60, 210, 250), Qt::white));
}

// Thirteen files are refused: the reason in the middle of the stage, Close in the title bar and no
// desktop's row at the bottom.
TEST(ShareSheetShots, TooManyItemsSayWhyWithCloseAndNoFooter) {
    const QImage refused = render(QStringLiteral("too-many"), false);
    if (refused.isNull()) {
        GTEST_SKIP() << "no display";
    }
    EXPECT_GT(test::pixelsNear(refused, kCancel, QColor(0x00, 0x7a, 0xff), 24), 30) << "Close's tinted label";
    EXPECT_GT(test::pixelsNear(refused, QRect(40, 175, 340, 30), Qt::black, 60), 300) << "the reason's text";
    EXPECT_EQ(test::pixelsNear(refused, QRect(0, 340, 420, 70), Qt::black, 60), 0) << "no footer";
}

} // namespace
} // namespace tavrin::shot
