#include "platform/pasteboard/MemoryPasteboard.h"
#include "platform/pasteboard/SystemPasteboard.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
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

QString written(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes) {
    QFile file(folder.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
}

void copyUrls(const QList<QUrl>& urls) {
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    data->setText(urls.first().toLocalFile());
    QGuiApplication::clipboard()->setMimeData(data.release());
}

// Files copied in a file manager are on the clipboard as they are on a phone's: one item per file, of the
// file's own type, its contents read only when asked for, its size known before.
TEST(SystemPasteboard, CopiedFilesAreItemsOfTheirOwnTypeAndContents) {
    const QTemporaryDir folder;
    const QByteArray png("\x89PNG\r\n\x1a\n picture", 16);
    const QString picture = written(folder, QStringLiteral("Harbour.png"), png);
    const QString notes = written(folder, QStringLiteral("Notes.txt"), QByteArray("Grüße"));
    SystemPasteboard pasteboard(QGuiApplication::clipboard());
    copyUrls({QUrl::fromLocalFile(picture), QUrl::fromLocalFile(notes)});

    const auto providers = pasteboard.itemProviders();
    ASSERT_EQ(providers.size(), 2u);
    EXPECT_EQ(providers[0]->registeredTypes(), QStringList{QStringLiteral("public.png")});
    EXPECT_EQ(providers[0]->knownSize(QStringLiteral("public.png")), png.size());
    EXPECT_EQ(providers[0]->data(QStringLiteral("public.png")), png);
    EXPECT_EQ(providers[0]->string(), std::nullopt);
    EXPECT_EQ(providers[1]->registeredTypes(), QStringList{QStringLiteral("public.plain-text")});
    EXPECT_EQ(providers[1]->string(), QStringLiteral("Grüße"));
    EXPECT_EQ(pasteboard.items(),
              (std::vector<Item>{{{QStringLiteral("public.png"), png}},
                                 {{QStringLiteral("public.plain-text"), QStringLiteral("Grüße")}}}));

    // A file gone since it was copied reads as nothing.
    ASSERT_TRUE(QFile::remove(picture));
    EXPECT_EQ(providers[0]->data(QStringLiteral("public.png")), std::nullopt);
}

// A folder copied with a file is an item of the folder type under its name, with nothing to read, and
// the file is the file's item, not a link to where it lies; an entry gone since it was copied is no
// item. A list that is not only local entries stays what it was: links.
TEST(SystemPasteboard, ACopiedFolderIsAFolderItemAndARemoteLinkIsNoFile) {
    const QTemporaryDir folder;
    const QString notes = written(folder, QStringLiteral("Notes.txt"), QByteArray("notes"));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Holiday")));
    SystemPasteboard pasteboard(QGuiApplication::clipboard());
    // File managers write a folder's URL with a trailing slash.
    copyUrls({QUrl::fromLocalFile(notes), QUrl::fromLocalFile(folder.filePath(QStringLiteral("Holiday/"))),
              QUrl::fromLocalFile(folder.filePath(QStringLiteral("gone.txt")))});
    const auto providers = pasteboard.itemProviders();
    ASSERT_EQ(providers.size(), 2u);
    EXPECT_EQ(providers[0]->registeredTypes(), QStringList{QStringLiteral("public.plain-text")});
    EXPECT_EQ(providers[0]->suggestedName(), QStringLiteral("Notes.txt"));
    EXPECT_EQ(providers[1]->registeredTypes(), QStringList{QStringLiteral("public.folder")});
    EXPECT_EQ(providers[1]->suggestedName(), QStringLiteral("Holiday"));
    EXPECT_EQ(providers[1]->data(QStringLiteral("public.folder")), std::nullopt);

    copyUrls({QUrl::fromLocalFile(notes), QUrl(QStringLiteral("https://example.com/"))});
    const auto links = pasteboard.itemProviders();
    ASSERT_EQ(links.size(), 1u);
    EXPECT_TRUE(links[0]->registeredTypes().contains(QStringLiteral("public.url")));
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
