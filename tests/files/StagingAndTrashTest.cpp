/*
 * Follows files out of the library: prepared for sending, opened, previewed or moved to the trash.
 * The Staging tests check that an outside file is sent as a private copy whose folder disappears
 * with its last user, also when preparing it fails or is cancelled. The Burning tests list files,
 * change something on disk and then trash the listed entries, since an entry remembers the state
 * in which it was seen. Both groups use the fixture's counting scope to check that each access
 * started is also stopped.
 */
#include "FilesTestSupport.h"
#include "files/FileCatalog.h"
#include "files/FileServices.h"
#include "platform/runtime/Cancellation.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>

namespace tavrin::files {
namespace {

using test::exists;
using test::failureOf;
using test::readFile;
using test::wait;
using test::writeFile;

class Staging : public test::LibraryFixture {
protected:
    QStringList stagedFolders() const {
        return QDir(stagingPath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }
};

TEST_F(Staging, ADocumentIsSentAsItselfAndItsReleaseDeletesNothing) {
    const QString path = document(QStringLiteral("a.pdf"));
    auto source = wait(library().prepareTransfer(TavrinFileEntry::ID::document(path)));
    EXPECT_EQ(source->path(), path);
    // Without a cleanup folder there is nothing to delete on release. Giving one here would put
    // the user's own document at risk.
    EXPECT_FALSE(source->cleanup());
    source.reset();
    EXPECT_TRUE(exists(path));
}

TEST_F(Staging, EachOutsideFileIsCopiedIntoAFolderOfItsOwn) {
    const QString path = outside(QStringLiteral("x.pdf"), "original");
    const TavrinFileEntry entry = registerPath(path);
    auto first = wait(library().prepareTransfer(entry.id));
    auto second = wait(library().prepareTransfer(entry.id));
    // Changed only after both copies were made, so the copies must keep the old content and the
    // original the new one.
    writeFile(path, "changed later");

    EXPECT_NE(first->cleanup(), second->cleanup());
    // The braced list holds references of its own until the loop ends. After it, first and second
    // are again the only owners, and resetting them releases the sources.
    for (const auto& source : {first, second}) {
        EXPECT_EQ(QFileInfo(source->path()).fileName(), QStringLiteral("x.pdf"));
        // The cleanup path is the folder around the copy, not the copy itself. The layout is the
        // staging folder, then a folder named by a UUID, then x.pdf, so the receiver sees the
        // original name and equal names cannot collide.
        EXPECT_EQ(QFileInfo(source->path()).path(), *source->cleanup());
        EXPECT_EQ(QFileInfo(*source->cleanup()).path(), stagingPath());
        EXPECT_FALSE(QUuid::fromString(QFileInfo(*source->cleanup()).fileName()).isNull());
        EXPECT_EQ(readFile(source->path()), "original");
    }
    const QString secondCopy = second->path();
    // Releasing one source removes its own folder only; the other copy of the same file stays
    // readable.
    first.reset();
    EXPECT_EQ(stagedFolders().size(), 1);
    EXPECT_EQ(readFile(secondCopy), "original");
    second.reset();
    EXPECT_TRUE(stagedFolders().isEmpty());
    EXPECT_EQ(readFile(path), "changed later");
    EXPECT_EQ(scope_->starts, scope_->stops);
}

TEST_F(Staging, CancellingWhileTheFileDownloadsEndsAsCancellationAndLeavesNoFolder) {
    const TavrinFileEntry entry = registerPath(outside(QStringLiteral("cloud.mov")));
    // Set after the registration, which therefore still runs under the default behaviour.
    coordinators_->set(test::CoordinatorControl::Behaviour::BlockUntilCancelled);
    for (const bool preview : {false, true}) {
        CancellationSource source;
        bool cancelled = false;
        // The closure is kept in a named variable because a suspended coroutine made from a lambda
        // reaches its captures through it. Calling a temporary closure would leave them dangling.
        auto prepare = [&]() -> Task<> {
            try {
                if (preview) {
                    co_await library().preparePreview(entry.id, source.token());
                } else {
                    co_await library().prepareTransfer(entry.id, source.token());
                }
            } catch (const CancellationError&) {
                cancelled = true;
            }
        };
        auto task = prepare();
        // Waits until the operation is held up in the coordinator, so the cancellation meets a
        // download in progress and not an operation that has yet to begin.
        ASSERT_TRUE(tavrin::test::runEventLoopUntil([&] { return coordinators_->waiting() > 0; }));
        source.cancel();
        ASSERT_TRUE(tavrin::test::runEventLoopUntil([&] { return task.isReady(); }));
        EXPECT_TRUE(cancelled) << (preview ? "preview" : "transfer");
        // A folder may have been made for the copy before the wait began, so a cancelled operation
        // must leave none behind.
        EXPECT_TRUE(stagedFolders().isEmpty());
    }
    EXPECT_EQ(scope_->starts, scope_->stops);
}

TEST_F(Staging, AFailedOrEmptyCoordinationLeavesNoFolder) {
    const TavrinFileEntry entry = registerPath(outside(QStringLiteral("x.pdf")));
    // The coordinator's own error reaches the caller unchanged.
    coordinators_->set(test::CoordinatorControl::Behaviour::Fail, FileFailure::system(EIO));
    EXPECT_EQ(failureOf(library().prepareTransfer(entry.id))->systemCode(), EIO);
    // A coordinator that neither runs the accessor nor reports an error would otherwise look like
    // success without a file, so it has to become a failure.
    coordinators_->set(test::CoordinatorControl::Behaviour::NeverRun);
    EXPECT_EQ(failureOf(library().prepareTransfer(entry.id))->libraryError(),
              TavrinFileLibraryError::SourceUnavailable);
    EXPECT_TRUE(stagedFolders().isEmpty());
}

TEST_F(Staging, AnUnreachableReferenceCannotBeOpenedPreviewedOrSent) {
    const QString path = outside(QStringLiteral("gone.pdf"));
    const TavrinFileEntry entry = registerPath(path);
    ASSERT_TRUE(QFile::remove(path));
    const QString unavailable =
        QStringLiteral("This file is unavailable. Choose it again to restore access.");
    EXPECT_EQ(failureOf(library().access(entry.id))->description(), unavailable);
    EXPECT_EQ(failureOf(library().preparePreview(entry.id))->description(), unavailable);
    EXPECT_EQ(failureOf(library().prepareTransfer(entry.id))->description(), unavailable);
    // An id that was never registered gives the same message as a registered file that is gone.
    EXPECT_EQ(failureOf(library().access(TavrinFileEntry::ID::reference(QUuid::createUuid())))->description(),
              unavailable);
}

// A document removed from Documents after it was listed is said to be gone, instead of being handed on to
// a preview that cannot read it or to a send that fails later.
TEST_F(Staging, ADocumentThatVanishedCannotBeOpenedPreviewedOrSent) {
    const QString path = document(QStringLiteral("gone.pdf"));
    // The id is built from the path alone, so it stays usable after the file is removed and stands
    // for an entry from an older listing.
    const TavrinFileEntry::ID id = TavrinFileEntry::ID::document(path);
    ASSERT_TRUE(QFile::remove(path));
    const QString gone = QStringLiteral("This file is no longer there. It was moved or deleted outside Tavrin.");
    EXPECT_EQ(failureOf(library().access(id))->description(), gone);
    EXPECT_EQ(failureOf(library().preparePreview(id))->description(), gone);
    EXPECT_EQ(failureOf(library().prepareTransfer(id))->description(), gone);
    EXPECT_TRUE(failureOf(library().prepareTransfer(id))->is(TavrinFileLibraryError::Missing));
}

TEST_F(Staging, OpeningAMovedReferenceSavesItsNewBookmarkAtOnce) {
    const QString path = outside(QStringLiteral("a.txt"));
    const TavrinFileEntry entry = registerPath(path);
    // Kept to compare with the saved file later. The new bookmark must reach the disk when the
    // file is opened, not with some later change of the list.
    const QByteArray before = decodeReferences(readFile(referencesFile())).front().bookmark;
    const QString moved = outsidePath() + QStringLiteral("/b.txt");
    ASSERT_TRUE(QFile::rename(path, moved));

    const FileAccessPtr access = wait(library().access(entry.id));
    EXPECT_EQ(access->path(), moved);
    EXPECT_TRUE(access->isExternal());
    EXPECT_TRUE(access->hasScope());
    EXPECT_NE(decodeReferences(readFile(referencesFile())).front().bookmark, before);
    // One start is still without its stop because the access is alive. A caller that keeps the
    // access therefore keeps the right to read the file.
    EXPECT_EQ(scope_->starts - scope_->stops, 1) << "the access holds its scope";
}

// Another program on the same data folder (tavrin-files next to the window) starts a library of its
// own: it removes what a run that died left, never a copy that a live send still reads.
TEST_F(Staging, ALibraryStartingRemovesTheCopiesOfAnEarlierRunButNotThoseInUse) {
    const TavrinFileEntry entry = registerPath(outside(QStringLiteral("x.pdf"), "original"));
    const auto inUse = wait(library().prepareTransfer(entry.id));
    // Imitates a folder left behind: it has a UUID for a name like a real one, but no running
    // library uses it.
    const QString left = stagingPath() + QStringLiteral("/0C0D1B0A-0000-4000-8000-000000000001");
    writeFile(left + QStringLiteral("/left.pdf"), "x");

    TavrinFileLibrary another(FileLibraryStore::Locations::of(*container_), FileServices::standard(container_->root()));
    // The folders are looked at only after the new library has answered a listing.
    wait(another.files());
    EXPECT_FALSE(exists(left));
    // The copy belongs to a source that is still held, so the second library must recognise it as
    // being in use and leave it.
    EXPECT_EQ(readFile(inUse->path()), "original");
}

class Burning : public test::LibraryFixture {
protected:
    QString trashed(const QString& name) const { return trashPath() + u'/' + name; }
};

TEST_F(Burning, MovesDocumentsAndReferencesToTheTrashAndForgetsTheReferences) {
    const QString doc = document(QStringLiteral("a.txt"), "doc");
    const QString out = outside(QStringLiteral("b.txt"), "outside");
    registerPath(out);
    const std::vector<TavrinFileEntry> entries = files();
    ASSERT_EQ(entries.size(), 2u);

    // The first entry is passed twice. It has to be moved once, and the repetition must not be
    // reported as a missing file.
    const auto result = wait(library().trash({entries[0], entries[1], entries[0]}));
    EXPECT_EQ(result.removed, (QSet<TavrinFileEntry::ID>{entries[0].id, entries[1].id}));
    EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join(u'\n').toStdString();
    EXPECT_EQ(readFile(trashed(QStringLiteral("a.txt"))), "doc");
    EXPECT_EQ(readFile(trashed(QStringLiteral("b.txt"))), "outside");
    EXPECT_FALSE(exists(doc));
    EXPECT_FALSE(exists(out));
    // A reference is removed from the saved list as well as from its folder; otherwise it would
    // stay listed as an unavailable file.
    EXPECT_TRUE(decodeReferences(readFile(referencesFile())).empty());
    EXPECT_TRUE(files().empty());
    EXPECT_EQ(scope_->starts, scope_->stops);
}

TEST_F(Burning, OnlyDocumentsLeaveTheReferencesFileAlone) {
    document(QStringLiteral("a.txt"));
    const auto result = wait(library().trash(files()));
    EXPECT_EQ(result.removed.size(), 1);
    // Documents are not kept in the references file, so trashing them must not even create it.
    EXPECT_FALSE(exists(referencesFile()));
}

// A way to alter a file between listing and trashing, tried on a document or on a registered
// outside file.
struct Change {
    const char* what;
    bool reference;
    void (*change)(const QString& path);
};

class ChangedFile : public Burning, public ::testing::WithParamInterface<Change> {};

TEST_P(ChangedFile, IsNotTrashed) {
    const QString path = GetParam().reference ? outside(QStringLiteral("f.txt"), "seen")
                                              : document(QStringLiteral("f.txt"), "seen");
    if (GetParam().reference) {
        registerPath(path);
    }
    // The listing records what each file looked like. The change comes after it, so trashing has
    // to compare the file with the entry and refuse, in order not to throw away content the user
    // has not seen.
    const std::vector<TavrinFileEntry> entries = files();
    ASSERT_EQ(entries.size(), 1u);
    GetParam().change(path);

    const auto result = wait(library().trash(entries));
    EXPECT_TRUE(result.removed.isEmpty());
    // The characters U+2068 and U+2069 around the name isolate its writing direction from the rest
    // of the line.
    EXPECT_EQ(result.errors, QStringList{QStringLiteral(
                                 "\u2068f.txt\u2069 — This file changed before it could be moved to the trash.")});
    EXPECT_FALSE(exists(trashed(QStringLiteral("f.txt"))));
}

void grow(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(" and more");
}

void touch(const QString& path) {
    // Leaves the access time alone and sets the modification time to a fixed moment in 2017, so
    // the date differs from the listed one while size and content stay the same.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1'500'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// Used for a reference only. The bookmark can still find the file under its new name, so the
// refusal comes from the change and not from a file that is out of reach.
void rename(const QString& path) {
    ASSERT_TRUE(QFile::rename(path, QFileInfo(path).path() + QStringLiteral("/g.txt")));
}

void recreate(const QString& path) {
    // Same name, size and modification date, but a new file.
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    ASSERT_TRUE(QFile::remove(path));
    // Writes the same four bytes the test began with. As the old date is put back too, size and
    // date cannot give the replacement away, and the check must look at the file's identity.
    writeFile(path, "seen");
    struct timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChangedFile,
    ::testing::Values(Change{"document grew", false, grow}, Change{"document touched", false, touch},
                      Change{"document made anew", false, recreate}, Change{"reference grew", true, grow},
                      Change{"reference touched", true, touch}, Change{"reference renamed", true, rename}));

TEST_F(Burning, RefusesDocumentsOutsideDocumentsAndReportsUnreachableReferences) {
    // A name that would turn the line around shows isolated, as it is spelled.
    const QString elsewhere = outside(QStringLiteral("rtl\u202eexe.txt"));
    const QString gonePath = outside(QStringLiteral("gone.pdf"));
    registerPath(gonePath);
    std::vector<TavrinFileEntry> entries = files();
    ASSERT_TRUE(QFile::remove(gonePath));
    // An entry made by hand that claims to be a document although its path lies outside Documents.
    // The claim alone must not be enough to have the file moved.
    entries.push_back(TavrinFileEntry::document(elsewhere));

    const auto result = wait(library().trash(entries));
    EXPECT_TRUE(result.removed.isEmpty());
    EXPECT_EQ(result.errors,
              (QStringList{
                  QStringLiteral("\u2068gone.pdf\u2069 — This file is unavailable. Choose it again to restore access."),
                  QStringLiteral("\u2068rtlexe.txt\u2069 — Tavrin couldn’t open this file.")}));
    EXPECT_TRUE(exists(elsewhere));
    // The unreachable reference stays in the list, so the user can still choose the file again.
    EXPECT_EQ(files().size(), 1u);
}

// The desktop's trash, after which the references file can no longer be replaced (a folder stands in its
// place), as when the disk fills up meanwhile.
class TrashThenBlockReferences final : public Trash {
public:
    explicit TrashThenBlockReferences(QString references) : references_(std::move(references)) {}

    void moveToTrash(const QString& path) override {
        // The real move comes first, so the file is in the trash by the time saving the list
        // fails.
        FreedesktopTrash().moveToTrash(path);
        QFile::remove(references_);
        // Writing a file below the old path turns that path into a folder with content, which a
        // file cannot replace by rename.
        writeFile(references_ + QStringLiteral("/blocker"), "");
    }

private:
    QString references_;
};

TEST_F(Burning, AReferencesFileThatCannotBeWrittenIsReportedAfterTheFilesWentToTheTrash) {
    const QString out = outside(QStringLiteral("b.txt"));
    registerPath(out);
    // The trash is taken over when a library is made, so the library has to be reopened for this
    // one to be used.
    trash_ = std::make_shared<TrashThenBlockReferences>(referencesFile());
    reopen();
    const std::vector<TavrinFileEntry> entries = files();

    const auto result = wait(library().trash(entries));
    // The entry counts as removed because its file did go to the trash. The failed save is a
    // separate error about the list, not about this file.
    EXPECT_EQ(result.removed, QSet<TavrinFileEntry::ID>{entries.front().id});
    ASSERT_EQ(result.errors.size(), 1);
    EXPECT_EQ(result.errors.front(),
              QStringLiteral(
                  "The originals were moved to the trash, but Tavrin couldn’t update its saved file list."));
    EXPECT_TRUE(exists(trashed(QStringLiteral("b.txt"))));
}

} // namespace
} // namespace tavrin::files
