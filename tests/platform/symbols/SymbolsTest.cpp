/*
 * Draws the system symbols and reads the pixels back. One test walks the whole symbol table, so a
 * new entry is covered as soon as it is added; the others look at the shape of one symbol, at
 * tinting and at an unknown name. No test compares against a stored picture: counts of opaque
 * pixels stand for "something was drawn".
 */
#include "platform/symbols/SystemSymbols.h"

#include "support/LogCapture.h"

#include <QFile>
#include <gtest/gtest.h>
#include <set>

namespace tavrin::symbols {
namespace {

// Counts fully opaque pixels; the soft, partly transparent edges of a shape are left out, so the
// count is a low estimate of its ink.
int opaquePixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += qAlpha(image.pixel(x, y)) == 255 ? 1 : 0;
        }
    }
    return count;
}

TEST(SystemSymbols, EveryNameInTheTableDrawsItsIcon) {
    std::set<std::string> names;
    for (const SymbolEntry& entry : symbolTable()) {
        // insert() reports false in its second member for a name already in the set, which is how
        // a duplicate entry shows up.
        EXPECT_TRUE(names.insert(entry.name).second) << "twice: " << entry.name;
        const std::optional<QString> path = symbolIconPath(QString::fromLatin1(entry.name));
        // Fatal, because the path is dereferenced on the next lines.
        ASSERT_TRUE(path.has_value()) << entry.name;
        EXPECT_TRUE(QFile::exists(*path)) << entry.name << " -> " << path->toStdString();
        const QImage image = renderSymbol(QString::fromLatin1(entry.name), QSize(32, 32));
        EXPECT_EQ(image.size(), QSize(32, 32)) << entry.name;
        EXPECT_GT(opaquePixels(image), 20) << entry.name;
    }
    // The names the screens use, spot-checked against the table.
    for (const char* name : {"photo.on.rectangle", "folder", "clipboard", "doc.fill.badge.plus", "xmark"}) {
        EXPECT_TRUE(names.contains(name)) << name;
    }
}

// A link card's symbol is a chain of two links across the diagonal, as the symbol for a link is drawn,
// so that it reads as a link at a card's size: its ink lies in the top-right and bottom-left quarters.
TEST(SystemSymbols, TheLinkSymbolIsAChainAcrossTheDiagonal) {
    const QImage image = renderSymbol(u"link", QSize(38, 38), QColor(0, 0, 0));
    int quarters[2][2] = {};
    for (int y = 0; y < 38; ++y) {
        for (int x = 0; x < 38; ++x) {
            // Integer division picks the quarter, row first: 0 to 18 give 0 and 19 to 37 give 1,
            // so a pixel at x = 30, y = 5 counts in quarters[0][1], the top right.
            quarters[y / 19][x / 19] += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
        }
    }
    const int across = quarters[0][1] + quarters[1][0];
    const int along = quarters[0][0] + quarters[1][1];
    EXPECT_GT(across, 100);
    EXPECT_GT(across, along * 2) << "top left " << quarters[0][0] << ", top right " << quarters[0][1]
                                 << ", bottom left " << quarters[1][0] << ", bottom right " << quarters[1][1];
}

TEST(SystemSymbols, ATintColoursEveryDrawnPixel) {
    const QImage image = renderSymbol(u"xmark", QSize(24, 24), QColor(255, 0, 0));
    int tinted = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Edge pixels are skipped: qRgb() has alpha 255, so a partly transparent pixel could
            // not equal it even with the right tint.
            if (qAlpha(pixel) == 255) {
                ++tinted;
                ASSERT_EQ(pixel, qRgb(255, 0, 0)) << x << "," << y;
            }
        }
    }
    // Without this count the test would pass on an empty image, where the comparison above never
    // runs.
    EXPECT_GT(tinted, 20);
}

TEST(SystemSymbols, AnUnknownNameIsLoggedAndDrawnAsMissing) {
    test::LogCapture log;
    const QImage image = renderSymbol(u"no.such.symbol", QSize(32, 32));
    EXPECT_TRUE(log.contains(QStringLiteral("local.tavrin-vask.Symbols: Unknown system symbol \"no.such.symbol\"")));
    // An unknown name still gives a visible drawing, though symbolIconPath has no path for it.
    EXPECT_GT(opaquePixels(image), 20);
    EXPECT_FALSE(symbolIconPath(u"no.such.symbol").has_value());
}

} // namespace
} // namespace tavrin::symbols
