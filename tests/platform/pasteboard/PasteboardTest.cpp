#include "platform/pasteboard/MemoryPasteboard.h"
#include "platform/pasteboard/SystemPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <gtest/gtest.h>

namespace tavrin::pasteboard {
namespace {

const Item kItem{
    {QStringLiteral("public.utf8-plain-text"), QStringLiteral("Grüße")},
    {QStringLiteral("public.url"), QUrl(QStringLiteral("https://example.com/a?b=1"))},
    {QStringLiteral("public.png"), QByteArray("\x89PNG\r\n", 6)},
};

TEST(SystemPasteboard, ItemsGoThroughTheClipboardAsMimeTypes) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    SystemPasteboard pasteboard(clipboard);
    const auto before = pasteboard.changeCount();
    pasteboard.setItems({kItem, {{QStringLiteral("public.plain-text"), QStringLiteral("second item")}}}, true);
    EXPECT_EQ(pasteboard.changeCount(), before + 1) << "our own write counts once";

    const QMimeData* data = clipboard->mimeData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->data(QStringLiteral("text/plain;charset=utf-8")), QStringLiteral("Grüße").toUtf8());
    // Plain text, which the desktop offers under the targets every program pastes (UTF8_STRING, STRING).
    EXPECT_TRUE(data->formats().contains(QStringLiteral("text/plain")));
    EXPECT_EQ(data->data(QStringLiteral("text/plain")), QStringLiteral("Grüße").toUtf8());
    EXPECT_EQ(data->urls(), QList<QUrl>{QUrl(QStringLiteral("https://example.com/a?b=1"))});
    EXPECT_EQ(data->data(QStringLiteral("image/png")), QByteArray("\x89PNG\r\n", 6));

    const auto items = pasteboard.items();
    ASSERT_EQ(items.size(), 1u) << "the clipboard holds one item";
    for (const Representation& representation : kItem) {
        SCOPED_TRACE(representation.type.toStdString());
        EXPECT_NE(std::find(items[0].begin(), items[0].end(), representation), items[0].end());
    }

    // Another program's copy changes the count too.
    clipboard->setText(QStringLiteral("elsewhere"));
    EXPECT_EQ(pasteboard.changeCount(), before + 2);
    EXPECT_NE(std::find(pasteboard.items()[0].begin(), pasteboard.items()[0].end(),
                        Representation{QStringLiteral("public.plain-text"), QStringLiteral("elsewhere")}),
              pasteboard.items()[0].end());

    pasteboard.setItems({}, true);
    EXPECT_EQ(pasteboard.changeCount(), before + 3);
    EXPECT_TRUE(pasteboard.items().empty());
}

TEST(MemoryPasteboard, CountsEveryWriteOursOrAnotherPrograms) {
    MemoryPasteboard pasteboard;
    pasteboard.setItems({kItem}, true);
    EXPECT_EQ(pasteboard.items(), std::vector<Item>{kItem});
    EXPECT_TRUE(pasteboard.lastWriteLocalOnly());
    EXPECT_EQ(pasteboard.changeCount(), 1);
    pasteboard.simulateOutsideChange({});
    EXPECT_EQ(pasteboard.changeCount(), 2);
    EXPECT_TRUE(pasteboard.items().empty());
    EXPECT_EQ(bytesOf(QUrl(QStringLiteral("https://example.com/%C3%A9"))), QByteArray("https://example.com/%C3%A9"));
    EXPECT_EQ(bytesOf(QStringLiteral("é")), QByteArray("\xc3\xa9"));
}

} // namespace
} // namespace tavrin::pasteboard
