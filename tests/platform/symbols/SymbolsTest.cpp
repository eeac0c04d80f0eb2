#include "platform/symbols/SystemSymbols.h"

#include "support/LogCapture.h"

#include <QFile>
#include <gtest/gtest.h>
#include <set>

namespace tavrin::symbols {
namespace {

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
        EXPECT_TRUE(names.insert(entry.name).second) << "twice: " << entry.name;
        const std::optional<QString> path = symbolIconPath(QString::fromLatin1(entry.name));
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

TEST(SystemSymbols, ATintColoursEveryDrawnPixel) {
    const QImage image = renderSymbol(u"xmark", QSize(24, 24), QColor(255, 0, 0));
    int tinted = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) == 255) {
                ++tinted;
                ASSERT_EQ(pixel, qRgb(255, 0, 0)) << x << "," << y;
            }
        }
    }
    EXPECT_GT(tinted, 20);
}

TEST(SystemSymbols, AnUnknownNameIsLoggedAndDrawnAsMissing) {
    test::LogCapture log;
    const QImage image = renderSymbol(u"no.such.symbol", QSize(32, 32));
    EXPECT_TRUE(log.contains(QStringLiteral("local.tavrin-vask.Symbols: Unknown system symbol \"no.such.symbol\"")));
    EXPECT_GT(opaquePixels(image), 20);
    EXPECT_FALSE(symbolIconPath(u"no.such.symbol").has_value());
}

} // namespace
} // namespace tavrin::symbols
