#include "support/TestFolder.h"

#include <QImage>
#include <QProcess>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Runs tavrin-shot for a state at a scale and returns its picture; null when there is no display.
QImage shot(const QString& screen, const QString& state, double scale) {
    tavrin::test::TestFolder folder;
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Mesa unloads its driver before the leak check, which then cannot tell its leaks from ours.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0:abort_on_error=1"));
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(TAVRIN_SHOT_PROGRAM),
               {screen, state, QStringLiteral("--scale"), QString::number(scale), QStringLiteral("--out"), folder.path()});
    EXPECT_TRUE(tool.waitForFinished(60000));
    if (tool.exitCode() == 77) {
        return {};
    }
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    return QImage(folder.file(QStringLiteral("%1-%2@%3x.png").arg(screen, state).arg(scale)));
}

// The widest run of pixels on the row between x0 and x1 whose lightness lies strictly between the
// row's darkest and lightest there (by more than a tenth of the range from either): how many pixels
// an edge there takes to go from ground to ink.
int widestRamp(const QImage& image, int y, int x0, int x1) {
    int darkest = 255;
    int lightest = 0;
    for (int x = x0; x <= x1; ++x) {
        darkest = std::min(darkest, image.pixelColor(x, y).lightness());
        lightest = std::max(lightest, image.pixelColor(x, y).lightness());
    }
    const int margin = (lightest - darkest) / 10;
    int widest = 0;
    int run = 0;
    for (int x = x0; x <= x1; ++x) {
        const int l = image.pixelColor(x, y).lightness();
        run = l > darkest + margin && l < lightest - margin ? run + 1 : 0;
        widest = std::max(widest, run);
    }
    EXPECT_GT(lightest - darkest, 150) << "an edge between ground and ink at row " << y;
    return widest;
}

// The first pixel of the row from x on that is darker than the middle grey.
int firstInk(const QImage& image, int y, int x) {
    while (x < image.width() && image.pixelColor(x, y).lightness() >= 128) {
        ++x;
    }
    return x;
}

// At scale 3 the symbols are drawn at 3 pixels a point, not drawn at one and enlarged: their edges
// take at most two pixels.
TEST(ShotScale, SymbolsAreDrawnAtTheScale) {
    const QImage footer = shot(QStringLiteral("footer"), QStringLiteral("action"), 3);
    if (footer.isNull()) {
        GTEST_SKIP() << "no display";
    }
    ASSERT_EQ(footer.size(), QSize(900, 132));
    // "Choose File"'s symbol, the first ink inside the capsule: its left side, at the capsule's middle.
    const int symbolLeft = firstInk(footer, 66, 12);
    ASSERT_LT(symbolLeft, 450);
    EXPECT_LE(widestRamp(footer, 66, symbolLeft - 8, symbolLeft + 6), 2);

    // The badge's glyph: the artwork's left wall, half way down.
    const QImage glyph = shot(QStringLiteral("glyph"), QStringLiteral("unpaired"), 3);
    ASSERT_EQ(glyph.size(), QSize(99, 90));
    EXPECT_LE(widestRamp(glyph, 50, 15, 45), 2);
}

} // namespace
