#include "filestab/FileCell.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <gtest/gtest.h>

// The QML plugins are imported once for this program, in FlyingPairingCubeTest.cpp.

namespace tavrin::filestab {
namespace {

// A cell of the Files grid as wide as the grid's cells on a phone, showing `name`.
struct Tile {
    QQmlEngine engine;
    FileCell cell;
    std::unique_ptr<QQuickItem> item;

    explicit Tile(const QString& name) {
        FileCell::Look look;
        look.name = name;
        look.side = 87;
        cell.setLook(look);
        QQmlComponent component(&engine);
        component.setData("import tavrin.filestab\nFileTile { width: 111; height: 170 }\n", QUrl());
        item.reset(qobject_cast<QQuickItem*>(
            component.createWithInitialProperties({{QStringLiteral("cell"), QVariant::fromValue<QObject*>(&cell)}})));
        EXPECT_TRUE(item) << component.errorString().toStdString();
    }

    QObject* caption() const { return item ? item->findChild<QObject*>(QStringLiteral("fileName")) : nullptr; }
};

// A name too long for two lines is cut in the middle: two lines, the ellipsis between its start and its
// end, the extension kept, nothing cut off at the end of the second line.
TEST(FileTile, ALongNameShowsItsStartAndItsExtensionOnTwoLines) {
    Tile tile(QStringLiteral("Quarterly plan for the harbour office, second draft with comments.pdf"));
    QObject* caption = tile.caption();
    ASSERT_NE(caption, nullptr);
    const QString shown = caption->property("text").toString();
    EXPECT_TRUE(shown.contains(QStringLiteral("…"))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("\u2068Quarterly"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral(".pdf\u2069"))) << shown.toStdString();
    EXPECT_EQ(caption->property("lineCount").toInt(), 2);
    EXPECT_FALSE(caption->property("truncated").toBool());
}

// A name that fits shows whole, and one with direction controls as it is spelled.
TEST(FileTile, AShortNameShowsWholeAndAsItIsSpelled) {
    for (const auto& [name, shown] : {std::pair{QStringLiteral("Notes.txt"), QStringLiteral("Notes.txt")},
                                      std::pair{QStringLiteral("rtl\u202eexe.txt"), QStringLiteral("rtlexe.txt")}}) {
        Tile tile(name);
        ASSERT_NE(tile.caption(), nullptr);
        EXPECT_EQ(tile.caption()->property("text").toString(), QStringLiteral("\u2068") + shown + QStringLiteral("\u2069"));
        EXPECT_EQ(tile.caption()->property("lineCount").toInt(), 1);
    }
}

} // namespace
} // namespace tavrin::filestab
