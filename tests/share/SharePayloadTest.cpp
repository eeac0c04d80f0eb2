/*
 * Drives SharePayload::receive with real files, texts and links, and checks both what it stages
 * and what it leaves on disk. The fixture's worker does the loading while the test blocks in wait,
 * and everything is staged in workspaces under one tmp folder. A successful load is judged by the
 * payload's titles, kinds, sizes and files; a failed one by its ShareError and by tmp listing the
 * same entries as before. Further tests cover how long a workspace lives, cancellation, and the
 * thumbnail made from a finished payload.
 */
#include "share/LeadingThumbnail.h"
#include "share/ShareError.h"
#include "share/SharePayload.h"
#include "share/ShareWorkspace.h"

#include "support/MediaFixtures.h"
#include "support/WaitForTask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <functional>
#include "WorkerGate.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace tavrin::share {
namespace {

using tavrin::test::wait;

// Each test gets its own folder and worker, so the listings of tmp that the tests compare hold
// only what that test staged or planted.
class Payloads : public ::testing::Test {
protected:
    QString tmp() const { return folder.file(QStringLiteral("tmp")); }

    // Writes below the test folder, not below tmp, unless the name itself starts with "tmp/".
    // Parent folders must exist already. The file is closed on return, so the bytes are on disk
    // before a load reads them.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = folder.file(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Blocks until the worker has finished and lets the load's exception through to the caller,
    // which failureOf relies on.
    SharePayload receive(std::vector<SharedItem> items, CancellationToken token = {}) {
        return wait(SharePayload::receive(std::move(items), tmp(), worker, std::move(token)));
    }

    // The failure a load ends with; nothing of it may be left in tmp.
    std::optional<ShareFailure> failureOf(std::vector<SharedItem> items) {
        // Stays empty when the error carries no ShareFailure, so std::nullopt as an expected value
        // means a failure of the file system and not a refusal.
        std::optional<ShareFailure> failure;
        // Compared as a whole afterwards instead of expecting an empty folder, so a payload still
        // alive in the test does not disturb the check.
        const QStringList before = stagedEntries();
        EXPECT_THROW(
            {
                try {
                    receive(std::move(items));
                } catch (const ShareError& error) {
                    failure = error.failure();
                    EXPECT_FALSE(error.description().isEmpty());
                    // A refusal says under the general words which item it was and why.
                    if (failure == ShareFailure::Unsupported) {
                        EXPECT_FALSE(error.detail().isEmpty());
                    }
                    lastDetail = error.detail();
                    // Without the rethrow EXPECT_THROW would see no exception and report a
                    // failure.
                    throw;
                }
            },
            ShareError);
        EXPECT_EQ(stagedEntries(), before) << "something was left behind";
        return failure;
    }

    // A tmp that does not exist lists as empty, so this also works before the first load. Entries
    // come sorted by name, and hidden ones are not listed.
    QStringList stagedEntries() const { return QDir(tmp()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }

    // Without a suggested name the title is taken from the file's own name.
    static SharedItem file(const QString& path) { return {SharedItem::Kind::File, path, std::nullopt}; }
    static SharedItem text(const QString& value) { return {SharedItem::Kind::Text, value, std::nullopt}; }
    static SharedItem link(const QString& value) { return {SharedItem::Kind::Link, value, std::nullopt}; }

    // Declared before the worker and so destroyed after it: the folder outlives the thread that
    // writes into it.
    tavrin::test::TestFolder folder;
    SerialExecutor worker{"share-test"};
    // The detail of the last failure.
    QString lastDetail;
};

TEST_F(Payloads, TakesOneToTwelveItemsAndMakesNoFolderOtherwise) {
    const std::vector<SharedItem> twelve(12, text(QStringLiteral("hi")));
    // The payload is a temporary and takes its workspace with it at the end of the statement, so
    // the refusals below start with nothing staged.
    EXPECT_EQ(receive(twelve).files.size(), 12u);
    EXPECT_EQ(failureOf({}), ShareFailure::ItemCount);
    EXPECT_EQ(failureOf(std::vector<SharedItem>(13, text(QStringLiteral("hi")))), ShareFailure::ItemCount);
    // Passes both when tmp was never made and when it is there but empty.
    EXPECT_FALSE(QFileInfo::exists(tmp()) && !stagedEntries().isEmpty());
}

TEST_F(Payloads, RefusesWhatIsNotAReadableRegularFileAndLeavesNothing) {
    const QString good = write(QStringLiteral("good.txt"), "fine");
    const QString folderPath = folder.file(QStringLiteral("album"));
    ASSERT_TRUE(QDir().mkpath(folderPath));
    const QString linkPath = folder.file(QStringLiteral("link.txt"));
    // The link points to a file that could be shared by itself, so the refusal can only come from
    // the link.
    ASSERT_TRUE(QFile::link(good, linkPath));
    const QString gone = write(QStringLiteral("gone.txt"), "soon gone");
    struct Case {
        const char* why;
        QString path;
        std::optional<ShareFailure> expected; // none: a file-system error with its own text
    };
    // /proc/self/mem opens like a regular file and fails only on reading, as nothing is mapped at
    // address zero. The path with a zero would, if cut there, name good.txt and be shared without
    // an error.
    const Case cases[] = {
        {"a missing file", folder.file(QStringLiteral("missing.jpg")), std::nullopt},
        {"a folder", folderPath, ShareFailure::Unsupported},
        {"a symbolic link", linkPath, ShareFailure::Unsupported},
        {"a file whose reading fails", QStringLiteral("/proc/self/mem"), std::nullopt},
        {"a file that vanished after the listing", gone, std::nullopt},
        // As a file:// URL with "%00" gives it: the system would open the path before the zero.
        {"a path with a zero in it", good + QChar(0) + QStringLiteral(".jpg"), std::nullopt},
    };
    ASSERT_TRUE(QFile::remove(gone));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The good file is copied first, so its copy must go too.
        EXPECT_EQ(failureOf({file(good), file(c.path)}), c.expected);
    }
}

TEST_F(Payloads, ARefusalNamesTheItemAndWhy) {
    const QString folderPath = folder.file(QStringLiteral("album"));
    ASSERT_TRUE(QDir().mkpath(folderPath));
    const QString linkPath = folder.file(QStringLiteral("link.txt"));
    // This link leads to a folder, yet the expected words speak of a symbolic link: the item
    // itself is examined, not its target.
    ASSERT_TRUE(QFile::link(folderPath, linkPath));
    const struct {
        SharedItem item;
        QString detail;
    } cases[] = {
        {file(folderPath), QStringLiteral("“%1” is a folder; share the files in it instead").arg(folderPath)},
        {file(linkPath), QStringLiteral("“%1” is a symbolic link; share the file it points to instead").arg(linkPath)},
        {link(QStringLiteral("ftp://example.org/x")), QStringLiteral("“ftp://example.org/x” is not an http or https link")},
        {link(QStringLiteral("https://ana:pw@example.org/")),
         QStringLiteral("“https://example.org/” holds a user name or password, which are not shared")},
        {text(QString()), QStringLiteral("the text is empty")},
        {link(QStringLiteral("https://example.org/") + QString(9000, u'a')),
         QStringLiteral("“https://example.org/") + QString(60, u'a') +
             QStringLiteral("…” is longer than the 8192 bytes a link may have")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item.value.left(40).toStdString());
        EXPECT_EQ(failureOf({c.item}), ShareFailure::Unsupported);
        EXPECT_EQ(lastDetail, c.detail);
    }
}

TEST_F(Payloads, AFileThatCannotBeOpenedIsNamedByItsPath) {
    const QString missing = folder.file(QStringLiteral("no/such/file"));
    try {
        receive({file(missing)});
        ADD_FAILURE() << "a missing file was shared";
    } catch (const ShareError& error) {
        // The sentence ends with the system's own error text, here for a parent folder that does
        // not exist.
        EXPECT_EQ(error.description(), QStringLiteral("“%1” couldn’t be opened: No such file or directory").arg(missing));
    }
}

TEST_F(Payloads, AnUnreadableFileFails) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads every file";
    }
    const QString locked = write(QStringLiteral("locked.txt"), "secret");
    // An empty set takes the owner's read permission too, so the user running the test cannot open
    // the file.
    ASSERT_TRUE(QFile::setPermissions(locked, {}));
    // No ShareFailure: an unreadable file counts as a file-system error, unlike a folder or a
    // link, which is refused as Unsupported.
    EXPECT_EQ(failureOf({file(locked)}), std::nullopt);
}

TEST_F(Payloads, CopiesFilesUnderTheirNamesWithTheirKinds) {
    const QString photo = write(QStringLiteral("beach.png"), photostore::test::image("PNG", {40, 20}));
    const QString other = folder.file(QStringLiteral("other"));
    ASSERT_TRUE(QDir().mkpath(other));
    const QString twin = other + QStringLiteral("/beach.png");
    ASSERT_TRUE(QFile::copy(photo, twin));
    const QString bare = write(QStringLiteral("README"), "");
    SharedItem named = file(photo);
    // The slash and the zero each become an underscore, giving "trip_day_1". That has no
    // extension, so ".png" comes from beach.png.
    named.suggestedName = QStringLiteral("trip/day") + QChar(0) + QStringLiteral("1");
    const QString dotted = write(QStringLiteral(".hidden"), "x");

    const SharePayload payload = receive({file(photo), file(twin), file(bare), named, file(dotted)});
    ASSERT_EQ(payload.files.size(), 5u);
    EXPECT_EQ(payload.files[0].title, QStringLiteral("beach.png"));
    EXPECT_EQ(payload.files[1].title, QStringLiteral("beach.png")) << "equal names are both kept";
    // Each staged file has a folder of its own, which lets two files keep the same name without
    // one overwriting the other.
    EXPECT_NE(QFileInfo(payload.files[0].path).path(), QFileInfo(payload.files[1].path).path());
    EXPECT_TRUE(std::holds_alternative<SharePayload::Image>(payload.files[0].kind));
    EXPECT_EQ(payload.files[0].byteCount, QFileInfo(photo).size());
    EXPECT_EQ(payload.files[2].title, QStringLiteral("README"));
    EXPECT_TRUE(std::holds_alternative<SharePayload::Document>(payload.files[2].kind));
    EXPECT_EQ(payload.files[2].byteCount, 0);
    EXPECT_EQ(payload.files[3].title, QStringLiteral("trip_day_1.png")) << "the source's extension is added";
    EXPECT_EQ(payload.files[4].title, QStringLiteral("hidden")) << "a leading dot starts no extension";
    for (const auto& staged : payload.files) {
        EXPECT_TRUE(staged.path.startsWith(payload.workspace->root() + u'/'));
        // Staged copies may hold private content, so neither the group nor other users may read
        // them.
        EXPECT_EQ(QFileInfo(staged.path).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                  QFileDevice::Permissions{});
    }

    const QString root = payload.workspace->root();
    { const SharePayload dropped = payload; }
    EXPECT_TRUE(QFileInfo::exists(root)) << "a copy keeps the workspace";
}

TEST_F(Payloads, TheWorkspaceGoesWithTheLastPayload) {
    QString root;
    {
        const SharePayload payload = receive({text(QStringLiteral("hello"))});
        // Kept outside the block because the payload that knows the path is gone when the path is
        // checked.
        root = payload.workspace->root();
        EXPECT_TRUE(QFileInfo(root).fileName().startsWith(QStringLiteral("TavrinShare-")));
        EXPECT_TRUE(QFileInfo::exists(payload.files[0].path));
    }
    EXPECT_FALSE(QFileInfo::exists(root));
}

// A share killed outright leaves its workspace, which nobody holds once the process is gone (the share
// tool's end-to-end test kills one); the next share clears it, but no live one's.
TEST_F(Payloads, TheNextShareClearsTheWorkspaceOfAKilledOne) {
    // Must stay in scope to the end of the test: its workspace is the one in use that the next
    // load has to leave alone.
    const SharePayload live = receive({text(QStringLiteral("still sending"))});
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // Follows the pattern of a real workspace, the prefix and a UUID, but no payload holds it.
    const QString killed = tmp() + QStringLiteral("/TavrinShare-") + uuid;
    ASSERT_TRUE(QDir().mkpath(killed + u'/' + uuid));
    write(QStringLiteral("tmp/TavrinShare-") + uuid + u'/' + uuid + QStringLiteral("/lost.jpg"), "lost");
    // Has the prefix but no UUID after it, so the clearing must not take it for a workspace.
    const QString unrelated = QStringLiteral("TavrinShare-notes");
    ASSERT_TRUE(QDir().mkpath(tmp() + u'/' + unrelated));

    const SharePayload next = receive({text(QStringLiteral("next"))});
    QStringList expected{QFileInfo(live.workspace->root()).fileName(), QFileInfo(next.workspace->root()).fileName(),
                         unrelated};
    // Sorted because the listing is. Both sort orders, with and without regard to case, put the
    // hexadecimal digits of a UUID before the "n" of "notes".
    expected.sort();
    EXPECT_EQ(stagedEntries().join(u' ').toStdString(), expected.join(u' ').toStdString());
    EXPECT_TRUE(QFileInfo::exists(live.files[0].path));
}

TEST_F(Payloads, TextsUpToTwoMebibytes) {
    const QString longText = QString(200, QChar(0x00E9)); // 2 bytes each
    const SharePayload payload = receive({text(longText)});
    const auto& staged = payload.files[0];
    EXPECT_EQ(QFileInfo(staged.path).fileName(), QStringLiteral("Shared Text.txt"));
    EXPECT_EQ(staged.title, QStringLiteral("Text"));
    // The preview is measured in characters and the size in bytes: 200 letters of 2 bytes give 400
    // bytes, while the preview holds 140 letters.
    EXPECT_EQ(std::get<SharePayload::Text>(staged.kind).preview, longText.left(140));
    EXPECT_EQ(staged.byteCount, 400);
    QFile written(staged.path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), longText.toUtf8());

    // The limit is inclusive: exactly kMaxTextBytes is accepted, and one byte more is refused.
    EXPECT_EQ(receive({text(QString(kMaxTextBytes, u'a'))}).files[0].byteCount, kMaxTextBytes);
    EXPECT_EQ(failureOf({text(QString(kMaxTextBytes + 1, u'a'))}), ShareFailure::Unsupported);
    EXPECT_EQ(failureOf({text(QString(3 * 1024 * 1024, u'a'))}), ShareFailure::Unsupported);
    EXPECT_EQ(failureOf({text(QString())}), ShareFailure::Unsupported);
}

TEST_F(Payloads, LinksMustBeWebAddressesWithoutCredentials) {
    const QString path = QStringLiteral("https://example.org/");
    struct Case {
        const char* why;
        QString link;
        bool accepted;
    };
    // The base address has 20 bytes, so the two long rows add 8172 and 8173 letters to land on the
    // limit and just past it. The first row is used again after the loop and has to stay first.
    const Case cases[] = {
        {"scheme in capitals", QStringLiteral("HTTPS://example.org/a?b=1&c=<2>"), true},
        {"plain http", QStringLiteral("http://example.org"), true},
        {"8192 bytes", path + QString(8192 - path.size(), u'a'), true},
        {"8193 bytes", path + QString(8193 - path.size(), u'a'), false},
        {"file transfer", QStringLiteral("ftp://example.org/file"), false},
        {"mail", QStringLiteral("mailto:ana@example.org"), false},
        {"a user", QStringLiteral("https://ana@example.org/"), false},
        {"a password", QStringLiteral("https://ana:pw@example.org/"), false},
        {"no host", QStringLiteral("https:///path"), false},
        {"local file", QStringLiteral("file:///etc/passwd"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        if (c.accepted) {
            const SharePayload payload = receive({link(c.link)});
            const auto& staged = payload.files[0];
            EXPECT_EQ(staged.title, QStringLiteral("example.org"));
            EXPECT_EQ(QFileInfo(staged.path).fileName(), QStringLiteral("example.org.webloc"));
            EXPECT_EQ(staged.byteCount, QFileInfo(staged.path).size());
        } else {
            EXPECT_EQ(failureOf({link(c.link)}), ShareFailure::Unsupported);
        }
    }
    const SharePayload payload = receive({link(cases[0].link)});
    QFile written(payload.files[0].path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray body = written.readAll();
    EXPECT_TRUE(body.contains("<key>URL</key>"));
    // Two encodings meet in this line. The address is normalised first, with its scheme in lower
    // case and <2> as %3C2%3E; then the ampersand is escaped as XML requires.
    EXPECT_TRUE(body.contains("<string>https://example.org/a?b=1&amp;c=%3C2%3E</string>")) << body.toStdString();
}

TEST_F(Payloads, CancellingInTheMiddleOfACopyRemovesTheWorkspace) {
    const QString big = write(QStringLiteral("big.bin"), QByteArray(4 * 1024 * 1024, 'x'));
    // Holds the worker, so the copy waits for the test.
    test::WorkerGate gate(worker);
    CancellationSource source;
    auto loading = SharePayload::receive({file(big)}, tmp(), worker, source.token());
    // Cancelled while the gate still holds the worker. With the gate opened first, a fast copy
    // could finish before the cancel and nothing would be thrown.
    source.cancel();
    gate.open();
    EXPECT_THROW(wait(std::move(loading)), CancellationError);
    EXPECT_TRUE(stagedEntries().isEmpty());
}

TEST_F(Payloads, TheLeadingThumbnailFollowsTheFirstFile) {
    const QString photo = write(QStringLiteral("wide.png"), photostore::test::image("PNG", {1200, 600}));
    const QString damaged = write(QStringLiteral("broken.png"), photostore::test::damagedPng());
    const QString notPdf = write(QStringLiteral("paper.pdf"), "not a pdf at all");
    const QString archive = write(QStringLiteral("bundle.zip"), "PK\x03\x04");
    const QString notes = write(QStringLiteral("notes.txt"), "some lines\nof text\n");
    using Source = LeadingThumbnail::Source;
    // An empty expected value means no thumbnail at all. A broken photo gives none, while a PDF
    // that cannot be rendered still gets a document icon; a photo behind a text is not looked at.
    struct Case {
        const char* why;
        std::vector<SharedItem> items;
        std::optional<Source> expected;
    };
    const Case cases[] = {
        {"text first, photo later", {text(QStringLiteral("hi")), file(photo)}, std::nullopt},
        {"a link", {link(QStringLiteral("https://example.org"))}, std::nullopt},
        {"a photo", {file(photo)}, Source::Photo},
        {"a photo that does not decode", {file(damaged)}, std::nullopt},
        {"a PDF that does not render", {file(notPdf)}, Source::DocumentIcon},
        {"an archive", {file(archive)}, Source::DocumentIcon},
        {"a text document", {file(notes)}, Source::Preview},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const SharePayload payload = receive(c.items);
        const auto thumbnail = wait(leadingThumbnail(payload, worker));
        // Has to stop the row on a mismatch, because the lines below read c.expected whenever
        // there is a thumbnail.
        ASSERT_EQ(thumbnail.has_value(), c.expected.has_value());
        if (thumbnail) {
            EXPECT_EQ(thumbnail->source, *c.expected);
            EXPECT_FALSE(thumbnail->image.isNull());
            // The size limit is checked only for images made from the content, such as the photo
            // 1200 pixels wide; icons are left out.
            if (thumbnail->source != Source::DocumentIcon) {
                EXPECT_LE(std::max(thumbnail->image.width(), thumbnail->image.height()), kThumbnailPixels);
            }
        }
    }
}

} // namespace
} // namespace tavrin::share
