/*
 * Renders the StatusRoot screen into images and judges its layout by where pixels stand out from
 * the background, since no text or item is looked up. The fixture holds the status model and the
 * environment, and a shot shows what they contain at that moment, so a test changes them first and
 * calls shoot afterwards. The helpers then reduce the image to a row, a height or a count of dark
 * pixels. Positions are written in points and multiplied by the scale of the shot.
 */
#include "app/LinkStatusModel.h"
#include "app/ScreenPlugins.h"
#include "ui/DeviceProfile.h"
#include "ui/Environment.h"
#include "ui/ScreenShooter.h"

#include <QColor>
#include <QQmlEngine>
#include <gtest/gtest.h>

using namespace tavrin;

namespace {

// The first row, from the top, with a pixel far from the background colour; -1 when none.
int firstInkRow(const QImage& image, QColor background) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c(image.pixel(x, y));
            // Lightness runs from 0 to 255, so on white a pixel counts below 159 and on black
            // above 96; faint antialiased edges are passed over.
            if (std::abs(c.lightness() - background.lightness()) > 96) {
                return y;
            }
        }
    }
    return -1;
}

// The rows from the first with ink to the last.
int inkHeight(const QImage& image, QColor background) {
    const int top = firstInkRow(image, background);
    const int bottom = image.height() - 1 - firstInkRow(image.mirrored(false, true), background);
    // Row k of the flipped image is row height - 1 - k of the upright one: with 852 rows, k = 700
    // means row 151. A blank image gives -1 for both searches, and the test of top turns that into
    // 0.
    return top < 0 ? 0 : bottom - top + 1;
}

struct StatusRootTest : ::testing::Test {
    void SetUp() override {
        if (!ui::ScreenShooter::canRender()) {
            GTEST_SKIP() << "no display";
        }
        status.show(link::Status::Connected, QStringLiteral("Studio desk"));
    }

    ui::ShotResult shoot(double topInset, bool dark, double scale) {
        environment.setColorScheme(dark ? ui::Environment::ColorScheme::Dark : ui::Environment::ColorScheme::Light);
        ui::ScreenShooter shooter(engine);
        auto shot = shooter.render({QStringLiteral("tavrin.app"), QStringLiteral("StatusRoot"),
                                    {{QStringLiteral("status"), QVariant::fromValue(&status)},
                                     {QStringLiteral("topInset"), topInset},
                                     {QStringLiteral("environment"), QVariant::fromValue(&environment)}},
                                    QSize(393, 852), scale});
        EXPECT_TRUE(shot.error.isEmpty()) << shot.error.toStdString();
        if (const QByteArray folder = qgetenv("TAVRIN_SHOT_FOLDER"); !folder.isEmpty() && !shot.image.isNull()) {
            ui::ScreenShooter::save(shot.image, QString::fromUtf8(folder),
                                    QStringLiteral("status-root-%1-%2x").arg(dark ? QStringLiteral("dark") : QStringLiteral("light")).arg(scale));
        }
        return shot;
    }

    QQmlEngine engine;
    app::LinkStatusModel status;
    ui::Environment environment;
};

TEST_F(StatusRootTest, TheStatusSitsBelowTheTopSafeArea) {
    const auto inset = shoot(59, false, 2);
    ASSERT_EQ(inset.image.size(), QSize(786, 1704));
    EXPECT_EQ(QColor(inset.image.pixel(10, 10)), QColor(Qt::white));
    const int row = firstInkRow(inset.image, Qt::white);
    EXPECT_GE(row, (59 + 24) * 2);
    EXPECT_LT(row, (59 + 24 + 40) * 2);

    const auto flush = shoot(0, false, 2);
    const int flushRow = firstInkRow(flush.image, Qt::white);
    // Without an inset the ink must start between rows 48 and 118. The shot above starts at row
    // 166 or later, so the two ranges cannot both hold unless the text moves with the inset.
    EXPECT_GE(flushRow, 24 * 2);
    EXPECT_LT(flushRow, 59 * 2);
}

TEST_F(StatusRootTest, TheDarkSchemeDrawsLightOnBlack) {
    const auto shot = shoot(59, true, 1);
    ASSERT_FALSE(shot.image.isNull());
    EXPECT_EQ(QColor(shot.image.pixel(10, 10)), QColor(Qt::black));
    EXPECT_GE(firstInkRow(shot.image, Qt::black), 59 + 24);
}

TEST_F(StatusRootTest, TheTextFollowsTheTextSize) {
    status.show(link::Status::Connected, std::nullopt);
    const int regular = inkHeight(shoot(59, false, 1).image, Qt::white);
    environment.setTextSize(ui::Environment::TextSize::Accessibility3);
    const int large = inkHeight(shoot(59, false, 1).image, Qt::white);
    // A blank first shot would measure 0, and then almost anything would pass the comparison
    // below.
    ASSERT_GT(regular, 10);
    // Body text grows from 17 to 40 points there, and the status wraps rather than losing letters.
    EXPECT_GT(large, 2 * regular);
}

TEST_F(StatusRootTest, ThePeerNameLineShowsOnlyWithAName) {
    const auto named = shoot(59, false, 1);
    status.show(link::Status::Disconnected, std::nullopt);
    const auto unnamed = shoot(59, false, 1);
    // The peer's line sits below the status line (34 points of text, 8 of spacing).
    const QRect peerLine(24, 59 + 24 + 50, 300, 20);
    const auto inkIn = [&](const QImage& image) {
        int ink = 0;
        // QRect::bottom() is top + height - 1, so the inclusive loop covers exactly the 20 rows
        // from 133 to 152.
        for (int y = peerLine.top(); y <= peerLine.bottom(); ++y) {
            for (int x = peerLine.left(); x <= peerLine.right(); ++x) {
                ink += QColor(image.pixel(x, y)).lightness() < 160;
            }
        }
        return ink;
    };
    EXPECT_GT(inkIn(named.image), 20);
    EXPECT_EQ(inkIn(unnamed.image), 0);
}

} // namespace
