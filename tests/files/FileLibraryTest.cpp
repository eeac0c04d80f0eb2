/*
 * Runs a file library against real files in a container folder and checks both what its calls
 * return and what they leave on disk. A test places files with document() or outside(), acts
 * through files(), registerPath() or publishIncoming(), and then decodes the saved order with
 * orderRows(). Listing is not a pure read: it can write the order and refresh the references, so
 * several tests call files() first to settle the state on disk. Calling reopen() swaps in a new
 * library on the same container, which leaves the disk as the source of its state.
 */
#include "FilesTestSupport.h"
#include "files/BookmarkService.h"
#include "files/FileCatalog.h"
#include "platform/plist/Codec.h"
#include "platform/runtime/Cancellation.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <sys/stat.h>

namespace tavrin::files {
namespace {

using test::exists;
using test::namesOf;
using test::readFile;
using test::wait;
using test::writeFile;

class FileLibrary : public test::LibraryFixture {
protected:
    // Gives the upper-case form without braces that orderRows() prints after "reference:", so the
    // two strings can be compared directly.
    QString uuidOf(const TavrinFileEntry& entry) const {
        return entry.id.referenceId().toString(QUuid::WithoutBraces).toUpper();
    }
};

TEST_F(FileLibrary, AnEmptyLibraryListsNothingAndSavesAnEmptyOrder) {
    // This listing has to run before the checks on disk, because it is what writes the order file.
    // An empty order is still saved as a file, while the references file is not created until
    // there is something to put in it.
    EXPECT_TRUE(files().empty());
    EXPECT_TRUE(exists(orderFile()));
    EXPECT_TRUE(orderRows().isEmpty());
    EXPECT_FALSE(exists(referencesFile()));
    struct stat info {};
    ASSERT_EQ(
        ::stat(QFile::encodeName(container_->library() + QStringLiteral("/Application Support")).constData(),
               &info),
        0);
    // The mask drops the file type bits from st_mode and keeps the permissions: the owner has full
    // access, group and others none.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(FileLibrary, ListsDocumentsButNotHiddenFilesFoldersOrLinks) {
    const QString a = document(QStringLiteral("a.pdf"));
    document(QStringLiteral(".hidden"));
    QDir().mkpath(documentsPath() + QStringLiteral("/folder"));
    // The link points at a document that is itself listed, so a listing that took links would
    // return two entries instead of one.
    ASSERT_TRUE(QFile::link(a, documentsPath() + QStringLiteral("/link.pdf")));
    const std::vector<TavrinFileEntry> entries = files();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.front(), TavrinFileEntry::document(a));
}

TEST_F(FileLibrary, AMissingOrderIsRebuiltByDateThenByLocalizedName) {
    // All four references were added at the same moment, before the document was made.
    for (const char* name : {"file10.txt", "B.txt", "file2.txt", "a.txt"}) {
        registerPath(outside(QString::fromLatin1(name)));
    }
    document(QStringLiteral("report.pdf"));
    // Registering has already saved an order, so it must be removed before reopen() for the new
    // library to find none and rebuild it.
    QFile::remove(orderFile());

    reopen();
    // With equal dates the name decides, ignoring case and reading digits as numbers: a.txt comes
    // before B.txt, and file2 before file10 because 2 < 10. The document is last because its date
    // is later, not because of its name.
    const QStringList expected{QStringLiteral("a.txt"), QStringLiteral("B.txt"), QStringLiteral("file2.txt"),
                               QStringLiteral("file10.txt"), QStringLiteral("report.pdf")};
    EXPECT_EQ(namesOf(files()), expected);
    ASSERT_TRUE(exists(orderFile())) << "a rebuilt order is written at the first save";
    EXPECT_EQ(orderRows().size(), 5);
    EXPECT_EQ(orderRows().last(), QStringLiteral("document:report.pdf"));
}

TEST_F(FileLibrary, FilesTheOrderDoesNotKnowGoToItsEndInPlainNameOrder) {
    const QString first = document(QStringLiteral("zebra.txt"));
    files();
    for (const char* name : {"file2.txt", "a.txt", "file10.txt", "B.txt"}) {
        registerPath(outside(QString::fromLatin1(name)));
    }
    // An order that knows only the first document; the references arrive with equal dates.
    writeFile(orderFile(), encodeOrder({CatalogRow::document(QStringLiteral("zebra.txt"))}));
    reopen();
    // Rows already in the order keep their place, so zebra.txt stays first. The newcomers are
    // compared by plain character codes: 'B' (0x42) sorts before 'a' (0x61), and file10 before
    // file2 because '1' is less than '2'. This differs from the localized order used when the
    // whole order is rebuilt.
    EXPECT_EQ(namesOf(files()),
              (QStringList{QStringLiteral("zebra.txt"), QStringLiteral("B.txt"), QStringLiteral("a.txt"),
                           QStringLiteral("file10.txt"), QStringLiteral("file2.txt")}));

    // A document removed outside the application leaves the list and the order file.
    ASSERT_TRUE(QFile::remove(first));
    // Five entries less the removed document leaves the four references. The same listing also
    // rewrites the order, so the row is gone from disk by the next line.
    EXPECT_EQ(files().size(), 4u);
    EXPECT_FALSE(orderRows().contains(QStringLiteral("document:zebra.txt")));
}

TEST_F(FileLibrary, RegisteringAnOutsideFileAddsAReferenceOnceAndFollowsItsRenames) {
    const QString path = outside(QStringLiteral("draft.txt"), "abc");
    const TavrinFileEntry added = registerPath(path);
    EXPECT_TRUE(added.id.isReference());
    EXPECT_EQ(added.name, QStringLiteral("draft.txt"));
    EXPECT_EQ(added.size, 3);
    // The date is the moment of registration taken from the fixture's clock, not a time stamp of
    // the file.
    EXPECT_EQ(added.date, FileDate{clock_->wallTimeSinceReferenceDate()});
    EXPECT_EQ(orderRows(), QStringList{QStringLiteral("reference:") + uuidOf(added)});

    // The clock has to move for the date check to mean anything: a second registration that
    // stamped the reference again would now give a different date.
    clock_->advance(60);
    const TavrinFileEntry again = registerPath(path);
    EXPECT_EQ(again.id, added.id);
    EXPECT_EQ(again.date, added.date);
    EXPECT_EQ(orderRows().size(), 1);

    const QString renamed = outsidePath() + QStringLiteral("/final.txt");
    ASSERT_TRUE(QFile::rename(path, renamed));
    // Read after the rename and before the listing, so a difference found later can come only from
    // the listing itself.
    const QByteArray referencesBefore = readFile(referencesFile());
    const std::vector<TavrinFileEntry> listed = files();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed.front().id, added.id);
    EXPECT_EQ(listed.front().name, QStringLiteral("final.txt"));
    EXPECT_TRUE(listed.front().isAvailable);
    EXPECT_NE(readFile(referencesFile()), referencesBefore) << "the new bookmark and name are saved";

    // Registering the file under its new path must find the existing reference by what it leads
    // to, since the path it was first registered with no longer exists.
    EXPECT_EQ(registerPath(renamed).id, added.id);
    // Access that was granted must be given back: each counted start needs its stop, across
    // registering, listing and following the rename.
    EXPECT_EQ(scope_->starts, scope_->stops);
}

TEST_F(FileLibrary, AReferenceWhoseFileIsGoneStaysListedAsUnavailable) {
    const QString path = outside(QStringLiteral("gone.pdf"), "12345");
    const TavrinFileEntry added = registerPath(path);
    ASSERT_TRUE(QFile::remove(path));
    const std::vector<TavrinFileEntry> listed = files();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed.front().id, added.id);
    EXPECT_EQ(listed.front().name, QStringLiteral("gone.pdf"));
    // The file no longer exists, so the name, type and size of 5 bytes must come from what the
    // reference stored when it was added.
    EXPECT_EQ(listed.front().size, 5);
    EXPECT_EQ(listed.front().type, UTType::pdf());
    EXPECT_EQ(listed.front().date, added.date);
    EXPECT_FALSE(listed.front().isAvailable);
}

TEST_F(FileLibrary, AReferenceThatNowLeadsIntoDocumentsIsListedOnceAsTheDocument) {
    const QString path = document(QStringLiteral("shared.pdf"));
    // The reference is written by hand because registering a path inside Documents adds just a
    // document row and creates no reference. Its bookmark leads to the same file that the listing
    // finds as a document.
    const FileReference reference{
        QUuid::createUuid(),          FileDate{1}, InodeBookmarkService().create(path), QByteArray(32, '\0'),
        QStringLiteral("shared.pdf"), 7,           QStringLiteral("com.adobe.pdf"),     std::nullopt};
    writeFile(referencesFile(), encodeReferences({reference}));
    const std::vector<TavrinFileEntry> listed = files();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_TRUE(listed.front().id.isDocument());
    EXPECT_EQ(orderRows(), QStringList{QStringLiteral("document:shared.pdf")});
    // The duplicate is left out of the listing and the order, but its record stays in the
    // references file.
    EXPECT_EQ(decodeReferences(readFile(referencesFile())).size(), 1u);
}

TEST_F(FileLibrary, RegisteringADocumentAddsOnlyItsRow) {
    // Saves an empty order before the document exists, so the row checked below must come from the
    // registration and not from an earlier listing.
    files();
    const QString path = document(QStringLiteral("mine.txt"));
    const TavrinFileEntry entry = registerPath(path);
    EXPECT_EQ(entry, TavrinFileEntry::document(path));
    EXPECT_EQ(orderRows(), QStringList{QStringLiteral("document:mine.txt")});
    EXPECT_FALSE(exists(referencesFile()));
    registerPath(path);
    EXPECT_EQ(orderRows().size(), 1);
}

TEST_F(FileLibrary, RegisteringRefusesWhatItCannotReach) {
    QDir().mkpath(outsidePath() + QStringLiteral("/folder"));
    // A folder and a remote address are refused with the same error, although the folder does
    // exist on disk.
    EXPECT_EQ(test::failureOf(
                  library().registerFile(QUrl::fromLocalFile(outsidePath() + QStringLiteral("/folder"))))
                  ->libraryError(),
              TavrinFileLibraryError::UnsupportedFile);
    EXPECT_EQ(test::failureOf(library().registerFile(QUrl(QStringLiteral("https://example.com/a.pdf"))))
                  ->libraryError(),
              TavrinFileLibraryError::UnsupportedFile);

    // From here the scope refuses each start, so a file outside the container cannot be registered
    // even though it is readable on disk.
    scope_->grants = false;
    const auto refused =
        test::failureOf(library().registerFile(QUrl::fromLocalFile(outside(QStringLiteral("x.pdf")))));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->description(),
              QStringLiteral("This file is unavailable. Choose it again to restore access."));
    // Inside the container no scope is needed.
    const QString inside = container_->tmp() + QStringLiteral("/inside.txt");
    writeFile(inside, "x");
    EXPECT_TRUE(registerPath(inside).id.isReference());
    // A refused start is not counted, so the totals still match after the refusal above.
    EXPECT_EQ(scope_->starts, scope_->stops);
}

TEST_F(FileLibrary, CancellingAListingWhileItReadsReferencesWritesNothing) {
    registerPath(outside(QStringLiteral("cloud.pdf")));
    const QByteArray order = readFile(orderFile());
    const QByteArray references = readFile(referencesFile());
    reopen();
    // The behaviour is looked up at each coordinated read, so setting it after reopen() still
    // reaches the new library's coordinators.
    coordinators_->set(test::CoordinatorControl::Behaviour::BlockUntilCancelled);

    CancellationSource source;
    auto listing = library().files(source.token());
    // Waits until a read is really blocked in a coordinator. Cancelling earlier could end the
    // listing before it reached the references, and the test would then prove nothing about that
    // step.
    ASSERT_TRUE(tavrin::test::runEventLoopUntil([&] { return coordinators_->waiting() > 0; }));
    source.cancel();
    EXPECT_THROW(wait(std::move(listing)), CancellationError);
    EXPECT_EQ(readFile(orderFile()), order);
    EXPECT_EQ(readFile(referencesFile()), references);
    EXPECT_EQ(scope_->starts, scope_->stops);
}

TEST_F(FileLibrary, PublishedFilesTakeAFreeNameAndGoToTheEndOfTheOrder) {
    document(QStringLiteral("report.pdf"));
    document(QStringLiteral("zz.txt"));
    // Puts both documents in the order first. By name the new file would sort before zz.txt, so
    // finding it last shows that it was appended and not sorted in.
    files();
    const QString received = container_->tmp() + QStringLiteral("/incoming");
    writeFile(received, "sent");
    const QString published = wait(library().publishIncoming(received, QStringLiteral("report.pdf")));
    // The name report.pdf is taken, so a number goes before the extension and the existing
    // document is not replaced.
    EXPECT_EQ(published, documentsPath() + QStringLiteral("/report (2).pdf"));
    EXPECT_EQ(readFile(published), "sent");
    EXPECT_FALSE(exists(received));
    EXPECT_EQ(orderRows().last(), QStringLiteral("document:report (2).pdf"));
    EXPECT_EQ(namesOf(files()).last(), QStringLiteral("report (2).pdf"));
}

// One table row: the name offered by the sender and the name expected on disk, both in UTF-8.
struct SenderName {
    const char* given;
    const char* placed;
};

class PublishedName : public test::LibraryFixture, public ::testing::WithParamInterface<SenderName> {};

// The sender chooses the name: whatever it holds, the file lands directly in Documents and the order
// records the name it really has.
TEST_P(PublishedName, IsOneSafeComponentInDocuments) {
    files();
    const QString received = container_->tmp() + QStringLiteral("/incoming");
    writeFile(received, "sent");
    const QString published = wait(library().publishIncoming(received, QString::fromUtf8(GetParam().given)));
    EXPECT_EQ(published, documentsPath() + u'/' + QString::fromUtf8(GetParam().placed));
    EXPECT_EQ(readFile(published), "sent");
    EXPECT_EQ(orderRows(), QStringList{QStringLiteral("document:") + QString::fromUtf8(GetParam().placed)});
    // Followed literally from Documents, "../Library/evil.plist" would end up in this folder. The
    // filter lists files alone, so the Application Support folder does not count.
    EXPECT_EQ(QDir(container_->library()).entryList(QDir::Files), QStringList());
    EXPECT_EQ(namesOf(files()), QStringList{QString::fromUtf8(GetParam().placed)});
}

// In the expected names each slash becomes an underscore and leading dots go:
// "../Library/evil.plist" gives ".._Library_evil.plist" and then "_Library_evil.plist". Nothing is
// left of "..", so it falls back to "File". Dropping the dot of ".bashrc" also matters for
// display, as hidden files are not listed.
INSTANTIATE_TEST_SUITE_P(Table, PublishedName,
                         ::testing::Values(SenderName{"../Library/evil.plist", "_Library_evil.plist"},
                                           SenderName{"a/b.pdf", "a_b.pdf"}, SenderName{"..", "File"},
                                           SenderName{"", "File"}, SenderName{".bashrc", "bashrc"}));

TEST_F(FileLibrary, AFailedPublicationLeavesTheCatalogAsItWas) {
    document(QStringLiteral("a.txt"));
    files();
    const QByteArray order = readFile(orderFile());
    const QString missing = container_->tmp() + QStringLiteral("/never-received");
    const auto failure = test::failureOf(library().publishIncoming(missing, QStringLiteral("b.txt")));
    ASSERT_TRUE(failure);
    // The source was never created, so the system's own error code must come through to the
    // caller.
    EXPECT_EQ(failure->systemCode(), ENOENT);
    EXPECT_EQ(readFile(orderFile()), order);
    EXPECT_EQ(orderRows(), QStringList{QStringLiteral("document:a.txt")});
    // A new library shows that no trace of the failed name was saved, beyond what the old one held
    // in memory.
    reopen();
    EXPECT_EQ(namesOf(files()), QStringList{QStringLiteral("a.txt")});
}

TEST_F(FileLibrary, ACancelledPublicationLeavesTheFileWhereItWas) {
    files();
    const QString received = container_->tmp() + QStringLiteral("/incoming");
    writeFile(received, "sent");
    CancellationSource source;
    // Cancelled before the call, so the publication must notice the token before it moves the
    // file.
    source.cancel();
    EXPECT_THROW(wait(library().publishIncoming(received, QStringLiteral("x.txt"), source.token())),
                 CancellationError);
    EXPECT_TRUE(exists(received));
    EXPECT_TRUE(orderRows().isEmpty());
}

TEST_F(FileLibrary, AnUndecodableReferencesFileStillLetsReceivedFilesIn) {
    // A well-formed property list whose one element lacks the fields of a reference: it parses,
    // but cannot be decoded into references.
    const QByteArray damaged = plist::encodeBinary(plist::Array{plist::Dictionary{}});
    writeFile(referencesFile(), damaged);
    const auto listing = test::failureOf(library().files());
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->kind(), FileFailure::Kind::Decoding);

    const QString received = container_->tmp() + QStringLiteral("/incoming");
    writeFile(received, "sent");
    const QString published = wait(library().publishIncoming(received, QStringLiteral("kept.pdf")));
    EXPECT_EQ(published, documentsPath() + QStringLiteral("/kept.pdf"));
    EXPECT_EQ(readFile(published), "sent");

    // The unreadable file keeps its exact bytes, and a copy of them sits beside it under the
    // ".damaged" name.
    EXPECT_EQ(readFile(referencesFile()), damaged);
    EXPECT_EQ(readFile(container_->library() +
                       QStringLiteral("/Application Support/TavrinFileReferences.damaged.plist")),
              damaged);
    // Receiving a file does not clear the problem: listing and registering still report the
    // decoding failure afterwards.
    EXPECT_EQ(test::failureOf(library().files())->description(), listing->description());
    EXPECT_EQ(test::failureOf(library().registerFile(QUrl::fromLocalFile(outside(QStringLiteral("x.txt")))))
                  ->kind(),
              FileFailure::Kind::Decoding);
}

TEST_F(FileLibrary, AnUndecodableOrderFileIsRebuiltForDisplayButNeverOverwritten) {
    document(QStringLiteral("a.txt"));
    // A row must hold exactly one key, either "document" or "reference". This one holds both,
    // which gives the "expected one" message checked below.
    const plist::Value bothCases = plist::Array{plist::Dictionary{
        {QStringLiteral("document"), plist::Dictionary{{QStringLiteral("_0"), QStringLiteral("a.txt")}}},
        {QStringLiteral("reference"), plist::Dictionary{{QStringLiteral("_0"), QStringLiteral("a.txt")}}}}};
    const QByteArray damaged = plist::encodeBinary(bothCases);
    writeFile(orderFile(), damaged);

    EXPECT_EQ(namesOf(files()), QStringList{QStringLiteral("a.txt")});
    // The second listing matters: had the first one saved its rebuilt order, the damaged bytes
    // would be lost by now.
    EXPECT_EQ(namesOf(files()), QStringList{QStringLiteral("a.txt")});
    EXPECT_EQ(readFile(orderFile()), damaged);

    // Registering fails with the order's decoding error, while the publication below still
    // succeeds and leaves the order file alone.
    const auto refused =
        test::failureOf(library().registerFile(QUrl::fromLocalFile(outside(QStringLiteral("x.txt")))));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->description(), QStringLiteral("Invalid number of keys found, expected one."));

    const QString received = container_->tmp() + QStringLiteral("/incoming");
    writeFile(received, "sent");
    EXPECT_EQ(wait(library().publishIncoming(received, QStringLiteral("b.txt"))),
              documentsPath() + QStringLiteral("/b.txt"));
    EXPECT_EQ(readFile(orderFile()), damaged);
    // No row could be saved for b.txt, yet it is listed, because the order shown is rebuilt from
    // the documents found.
    EXPECT_EQ(namesOf(files()).size(), 2);
}

} // namespace
} // namespace tavrin::files
