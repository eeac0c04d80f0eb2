/*
 * Tests the parts that let the library reach files it does not own: bookmarks that find a file
 * again, scopes that grant access, the opener's view of what belongs to the container, and
 * coordinated reads. The first three groups work on real files in a test folder. The coordinated
 * reads use a CoordinatorControl instead, which decides whether the reader runs, an error is
 * reported or the call blocks, so that each ending can be checked without a real file.
 */
#include "FilesTestSupport.h"
#include "files/BookmarkService.h"
#include "files/FileOpener.h"
#include "files/FileServices.h"
#include "files/TavrinCoordinatedRead.h"
#include "platform/runtime/Cancellation.h"

#include <QDir>
#include <QFile>

namespace tavrin::files {
namespace {

using test::CoordinatorControl;
using test::writeFile;

TEST(InodeBookmarks, FollowARenameInTheFolderAndFailForAVanishedFile) {
    tavrin::test::TestFolder folder;
    InodeBookmarkService bookmarks;
    const QString original = folder.file(QStringLiteral("draft.txt"));
    writeFile(original, "x");
    const QByteArray bookmark = bookmarks.create(original);

    const auto fresh = bookmarks.resolve(bookmark);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->path, original);
    EXPECT_FALSE(fresh->isStale);

    // The stored path no longer exists, so the bookmark has to find the same file under its new
    // name. It reports itself stale to tell the caller that a new bookmark should be saved.
    const QString renamed = folder.file(QStringLiteral("final.txt"));
    ASSERT_TRUE(QFile::rename(original, renamed));
    const auto moved = bookmarks.resolve(bookmark);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->path, renamed);
    EXPECT_TRUE(moved->isStale);

    // Now the bookmarked file itself is gone but another one stands at the stored path. The
    // bookmark falls back to that path, and is stale because it is not the same file.
    writeFile(original, "a new file at the old path");
    ASSERT_TRUE(QFile::remove(renamed));
    const auto replaced = bookmarks.resolve(bookmark);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->path, original);
    EXPECT_TRUE(replaced->isStale);

    ASSERT_TRUE(QFile::remove(original));
    // With neither the file nor anything at its old path left, resolving yields nothing.
    // Unreadable bookmark data ends the same way instead of throwing, while creating a bookmark
    // for a missing file does throw.
    EXPECT_FALSE(bookmarks.resolve(bookmark));
    EXPECT_FALSE(bookmarks.resolve("not a bookmark"));
    EXPECT_THROW(bookmarks.create(original), FileFailure);
}

TEST(PermissionScope, StartsOnlyForReadableFilesOutsideTheContainer) {
    tavrin::test::TestFolder folder;
    const QString inside = folder.file(QStringLiteral("container/Documents/a.txt"));
    const QString outside = folder.file(QStringLiteral("elsewhere/a.txt"));
    writeFile(inside, "x");
    writeFile(outside, "x");
    PermissionSecurityScope scope(folder.file(QStringLiteral("container")));
    // False does not only mean a failure here: a readable file inside the container gets no scope
    // either.
    EXPECT_FALSE(scope.start(inside));
    EXPECT_TRUE(scope.start(outside));
    EXPECT_FALSE(scope.start(folder.file(QStringLiteral("elsewhere/missing.txt"))));
}

TEST(FileOpener, TellsTheContainerApartFromPathsThatOnlyShareItsName) {
    tavrin::test::TestFolder folder;
    const QString root = folder.file(QStringLiteral("home"));
    QDir().mkpath(root + QStringLiteral("/Documents"));
    QDir().mkpath(folder.file(QStringLiteral("homework")));
    // A symbolic link to the container, so that a path through it can be checked as an inside
    // path.
    ASSERT_TRUE(QFile::link(root, folder.file(QStringLiteral("alias"))));
    const FileOpener opener(FileServices::standard(root), root);

    // The container's root does not count as being inside itself.
    EXPECT_FALSE(opener.isInsideAppContainer(root));
    EXPECT_TRUE(opener.isInsideAppContainer(root + QStringLiteral("/Documents/a.pdf")));
    EXPECT_TRUE(opener.isInsideAppContainer(folder.file(QStringLiteral("alias/Documents/a.pdf"))));
    // The path begins with the same characters as the root, "home", but continues as "homework". A
    // plain prefix comparison would wrongly accept it.
    EXPECT_FALSE(opener.isInsideAppContainer(folder.file(QStringLiteral("homework/a.pdf"))));
}

TEST(FileOpener, FingerprintsNameTheFileNotThePath) {
    tavrin::test::TestFolder folder;
    // The sub folder has to exist for the path through real/sub/.. further down to be resolvable.
    QDir().mkpath(folder.file(QStringLiteral("real/sub")));
    writeFile(folder.file(QStringLiteral("real/a.pdf")), "x");
    ASSERT_TRUE(QFile::link(folder.file(QStringLiteral("real")), folder.file(QStringLiteral("link"))));

    const QByteArray fingerprint = FileOpener::fingerprint(folder.file(QStringLiteral("real/a.pdf")));
    EXPECT_EQ(fingerprint.size(), 32);
    EXPECT_EQ(FileOpener::fingerprint(folder.file(QStringLiteral("link/a.pdf"))), fingerprint);
    EXPECT_EQ(FileOpener::fingerprint(folder.file(QStringLiteral("real/sub/../././a.pdf"))), fingerprint);
    // No b.pdf is ever written, so a fingerprint is also available for a path without a file.
    EXPECT_NE(FileOpener::fingerprint(folder.file(QStringLiteral("real/b.pdf"))), fingerprint);
}

// One row of the table of endings: how the coordinator behaves, what the test does to the read,
// and what must come out. A code of 0 stands for success as well as for a failure that carries no
// errno, such as the Library kind.
struct ReadCase {
    const char* what;
    CoordinatorControl::Behaviour behaviour;
    bool cancelFirst;
    bool readerThrows;
    // Expected: a cancellation, or else the FileFailure kind and errno.
    bool cancels;
    FileFailure::Kind kind;
    int code;
};

class CoordinatedRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(CoordinatedRead, EndsAsTheRulesSay) {
    const ReadCase& read = GetParam();
    CoordinatorControl control;
    // The failure is handed over in every case, but only the Fail behaviour reports it.
    control.set(read.behaviour, FileFailure::system(EIO));
    OperationCancellation cancellation;
    if (read.cancelFirst) {
        cancellation.cancel();
    }
    TavrinCoordinatedRead coordinated(control.factory()());
    int readerRuns = 0;
    try {
        const int result = coordinated.read(QStringLiteral("/some/file"), ReadingOptions::None, cancellation,
                                            [&](const QString& path) {
                                                ++readerRuns;
                                                EXPECT_EQ(path, QStringLiteral("/some/file"));
                                                if (read.readerThrows) {
                                                    // Uses ENOSPC where the coordinator uses EIO, so the
                                                    // expected code shows whose error came through.
                                                    throw FileFailure::system(ENOSPC);
                                                }
                                                return 42;
                                            });
        EXPECT_EQ(result, 42);
        EXPECT_FALSE(read.cancels) << read.what;
        EXPECT_EQ(read.code, 0) << read.what;
    } catch (const CancellationError&) {
        EXPECT_TRUE(read.cancels) << read.what;
    } catch (const FileFailure& failure) {
        EXPECT_FALSE(read.cancels) << read.what;
        EXPECT_EQ(failure.kind(), read.kind) << read.what;
        EXPECT_EQ(failure.systemCode(), read.code) << read.what;
    }
    // The reader may run once or not at all, but never a second time. A read cancelled beforehand
    // must not reach it.
    EXPECT_LE(readerRuns, 1);
    if (read.cancelFirst) {
        EXPECT_EQ(readerRuns, 0);
    }
}

using B = CoordinatorControl::Behaviour;
using K = FileFailure::Kind;
INSTANTIATE_TEST_SUITE_P(
    Table, CoordinatedRead,
    ::testing::Values(ReadCase{"runs the reader", B::Run, false, false, false, K::System, 0},
                      ReadCase{"the reader's own error", B::Run, false, true, false, K::System, ENOSPC},
                      ReadCase{"cancelled before", B::Run, true, false, true, K::System, 0},
                      ReadCase{"the coordinator's error", B::Fail, false, false, false, K::System, EIO},
                      ReadCase{"never ran the reader", B::NeverRun, false, false, false, K::Library, 0}));

TEST(CoordinatedRead, CancellingAWaitingCoordinationFromAnotherThreadEndsItAsCancelled) {
    CoordinatorControl control;
    control.set(CoordinatorControl::Behaviour::BlockUntilCancelled);
    OperationCancellation cancellation;
    std::thread reader([&] {
        // Cancels only once the coordination is really waiting. Cancelling earlier would test a
        // read that was cancelled before it began.
        while (control.waiting() == 0) {
            std::this_thread::yield();
        }
        cancellation.cancel();
    });
    TavrinCoordinatedRead coordinated(control.factory()());
    bool cancelled = false;
    try {
        coordinated.read(QStringLiteral("/cloud/file"), ReadingOptions::None, cancellation,
                         [](const QString&) {});
    } catch (const CancellationError&) {
        cancelled = true;
    }
    // The thread refers to locals of this test, so it must have ended before they are destroyed.
    reader.join();
    // Not the coordinator's own "cancelled" failure: callers see one kind of cancellation.
    EXPECT_TRUE(cancelled);
}

} // namespace
} // namespace tavrin::files
