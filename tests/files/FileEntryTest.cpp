/*
 * Checks how a file becomes an entry of the library and how entries are named, compared and
 * sorted. Metadata is read from real files in a temporary folder, while the symbol, identity and
 * sorting tests build entries by hand and need no file. The name tests follow one path:
 * safeFileName makes a single usable component of any text, and numberedFileName then adds a
 * number and must stay within the same byte limit. The two sort orders differ on purpose, so each
 * has its own test.
 */
#include "FilesTestSupport.h"
#include "files/EntryOrdering.h"
#include "files/FileCatalog.h"
#include "files/FileName.h"
#include "files/FileStatus.h"
#include "files/TavrinFileEntry.h"
#include "platform/symbols/SystemSymbols.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>

namespace tavrin::files {
namespace {

using test::readFile;
using test::writeFile;

// A read that succeeds gives nullopt, so a file wrongly accepted fails the caller's comparison.
// Exceptions other than FileFailure pass through.
std::optional<TavrinFileLibraryError> libraryErrorOfMetadata(const QString& path) {
    try {
        TavrinFileEntry::Metadata::read(path);
    } catch (const FileFailure& failure) {
        return failure.libraryError();
    }
    return std::nullopt;
}

TEST(FileMetadata, DocumentEntryHasTheFilesNameSizeDatesAndTypeFromItsExtension) {
    tavrin::test::TestFolder folder;
    const QString path = folder.file(QStringLiteral("archive.zip"));
    writeFile(path, "12345");
    // The first time, of last access, is left alone. The second sets the modification time to
    // 1600000000.25 s; a quarter is exact in binary, so it can be compared without rounding.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1'600'000'000, 250'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);

    // The extra "/./" must not show in the id: the next line compares it with the id of the plain
    // path.
    const TavrinFileEntry entry = TavrinFileEntry::document(folder.path() + QStringLiteral("/./archive.zip"));
    EXPECT_EQ(entry.id, TavrinFileEntry::ID::document(path));
    EXPECT_EQ(entry.name, QStringLiteral("archive.zip"));
    EXPECT_EQ(entry.size, 5);
    EXPECT_EQ(entry.type, UTType::zip());
    EXPECT_EQ(entry.symbol(), QStringLiteral("doc.zipper"));
    EXPECT_EQ(entry.modificationDate, FileDate::fromUnix(1'600'000'000, 250'000'000));
    // 978307200 s lie between the start of 1970 and that of 2001, so the expected value is
    // 621692800.25.
    EXPECT_DOUBLE_EQ(entry.modificationDate->secondsSince2001, 1'600'000'000.25 - 978'307'200.0);
    // The creation date where the file system keeps one, else the modification date.
    EXPECT_EQ(entry.date, FileStatus::read(path).created.value_or(*entry.modificationDate));
    EXPECT_TRUE(entry.isAvailable);
}

TEST(FileMetadata, FoldersLinksAndMissingFilesAreNotLibraryFiles) {
    tavrin::test::TestFolder folder;
    const QString target = folder.file(QStringLiteral("target.txt"));
    writeFile(target, "x");
    const QString link = folder.file(QStringLiteral("link.txt"));
    ASSERT_TRUE(QFile::link(target, link));

    // The link points to an ordinary text file and is still refused, so the link itself is looked
    // at and not its target.
    EXPECT_EQ(libraryErrorOfMetadata(link), TavrinFileLibraryError::UnsupportedFile);
    EXPECT_EQ(libraryErrorOfMetadata(folder.path()), TavrinFileLibraryError::UnsupportedFile);
    // A missing file is a different failure: it carries the system's error code and not the
    // library's "unsupported".
    try {
        TavrinFileEntry::Metadata::read(folder.file(QStringLiteral("missing.txt")));
        ADD_FAILURE();
    } catch (const FileFailure& failure) {
        EXPECT_EQ(failure.kind(), FileFailure::Kind::System);
        EXPECT_EQ(failure.systemCode(), ENOENT);
    }
    EXPECT_EQ(description(TavrinFileLibraryError::UnsupportedFile),
              QStringLiteral("Tavrin couldn’t open this file."));
}

struct SymbolCase {
    const char* name;
    const char* symbol;
};

class EntrySymbol : public ::testing::TestWithParam<SymbolCase> {};

TEST_P(EntrySymbol, FollowsTheFirstTypeTheFileConformsTo) {
    // The path need not exist, since the symbol follows from the type, and the type here comes
    // from the name alone.
    TavrinFileEntry entry{TavrinFileEntry::ID::document(QStringLiteral("/d/x")),
                          QString::fromUtf8(GetParam().name),
                          std::nullopt,
                          typeForFileName(QString::fromUtf8(GetParam().name)),
                          FileDate{},
                          std::nullopt,
                          true};
    EXPECT_EQ(entry.symbol(), QString::fromLatin1(GetParam().symbol)) << GetParam().name;
    // Naming the right symbol is not enough; an icon for it must exist too.
    EXPECT_TRUE(symbols::symbolIconPath(entry.symbol()).has_value()) << "the screens cannot draw it";
}

// The capital JPG shows that the extension's case does not matter. Source code counts as text, and
// a tar file as an archive. A PDF, an unknown extension and a name without one all end at the
// plain "doc".
INSTANTIATE_TEST_SUITE_P(Table, EntrySymbol,
                         ::testing::Values(SymbolCase{"IMG_0042.JPG", "photo"},
                                           SymbolCase{"clip.mp4", "film"}, SymbolCase{"song.mp3", "waveform"},
                                           SymbolCase{"backup.tar", "doc.zipper"},
                                           SymbolCase{"notes.txt", "doc.text"},
                                           SymbolCase{"main.cpp", "doc.text"}, SymbolCase{"paper.pdf", "doc"},
                                           SymbolCase{"data.xyzzy", "doc"}, SymbolCase{"README", "doc"}));

TEST(FileReferenceEntry, UnknownTypeIdentifiersBecomeGenericData) {
    // Size, modification date, bookmark and fingerprint are left empty, so the entry has to manage
    // with the name, the unknown type and the date it was added.
    const FileReference reference{QUuid::createUuid(),
                                  FileDate{5.0},
                                  {},
                                  {},
                                  QStringLiteral("thing.bin"),
                                  std::nullopt,
                                  QStringLiteral("com.example.unknown"),
                                  std::nullopt};
    const TavrinFileEntry entry = reference.entry(false);
    EXPECT_EQ(entry.id, TavrinFileEntry::ID::reference(reference.id));
    EXPECT_EQ(entry.type, UTType::data());
    EXPECT_EQ(entry.symbol(), QStringLiteral("doc"));
    // The entry takes the date the reference was added, 5 s into 2001.
    EXPECT_EQ(entry.date, FileDate{5.0});
    EXPECT_FALSE(entry.isAvailable);
    // A reference row keeps the UUID. A document row keeps only the last part of the path, so
    // "/a/b/c.pdf" becomes "c.pdf".
    EXPECT_EQ(CatalogRow::of(entry.id), CatalogRow::reference(reference.id));
    EXPECT_EQ(CatalogRow::of(TavrinFileEntry::ID::document(QStringLiteral("/a/b/c.pdf"))),
              CatalogRow::document(QStringLiteral("c.pdf")));
}

TEST(FileEntryIdentity, EntriesDifferByAnyFieldIdsOnlyByTheirFile) {
    const auto id = TavrinFileEntry::ID::reference(QUuid::createUuid());
    const TavrinFileEntry small{id,  QStringLiteral("a.pdf"), 10, UTType::pdf(), FileDate{1}, std::nullopt,
                                true};
    TavrinFileEntry large = small;
    large.size = 11;
    TavrinFileEntry unavailable = small;
    unavailable.isAvailable = false;

    EXPECT_NE(small, large);
    // The size has to feed the hash as well. Equal hashes for unequal entries would be legal in
    // general, but here they would mean that the field was left out.
    EXPECT_NE(qHash(small), qHash(large));
    EXPECT_NE(small, unavailable);
    EXPECT_EQ(small, TavrinFileEntry(small));
    EXPECT_EQ(qHash(small), qHash(TavrinFileEntry(small)));
    // The id stays the same when the size changes, so a changed file can still be matched with its
    // earlier entry.
    EXPECT_EQ(large.id, small.id);
    EXPECT_NE(TavrinFileEntry::ID::document(QStringLiteral("/d/a.pdf")), id);
    // Paths are cleaned before they are compared: "/d/./x/../a.pdf" and "/d/a.pdf" are the same
    // document.
    EXPECT_EQ(TavrinFileEntry::ID::document(QStringLiteral("/d/./x/../a.pdf")),
              TavrinFileEntry::ID::document(QStringLiteral("/d/a.pdf")));
}

struct NameCase {
    QString given;
    QString safe;
};

class SafeFileName : public ::testing::TestWithParam<NameCase> {};

TEST_P(SafeFileName, IsOneComponentThatCanBeCreated) {
    EXPECT_EQ(safeFileName(GetParam().given), GetParam().safe);
}

// Each slash and the zero character become "_", and leading dots go: "../Library/..." becomes
// "_Library_...", so the name can no longer climb out of its folder. Names with nothing left, such
// as "..", become "File". Half of a surrogate pair cannot be written as UTF-8 and is replaced by
// U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Table, SafeFileName,
    ::testing::Values(NameCase{QStringLiteral("report.pdf"), QStringLiteral("report.pdf")},
                      NameCase{QStringLiteral("../Library/Application Support/TavrinFileReferences.plist"),
                               QStringLiteral("_Library_Application Support_TavrinFileReferences.plist")},
                      NameCase{QStringLiteral("a/b.pdf"), QStringLiteral("a_b.pdf")},
                      NameCase{QStringLiteral("/etc/passwd"), QStringLiteral("_etc_passwd")},
                      NameCase{QString(), QStringLiteral("File")},
                      NameCase{QStringLiteral("."), QStringLiteral("File")},
                      NameCase{QStringLiteral(".."), QStringLiteral("File")},
                      NameCase{QStringLiteral(".profile"), QStringLiteral("profile")},
                      NameCase{QStringLiteral("nul") + QChar(u'\0') + QStringLiteral("x.txt"),
                               QStringLiteral("nul_x.txt")},
                      NameCase{QStringLiteral("broken") + QChar(0xD800) + QStringLiteral(".txt"),
                               QStringLiteral("broken\uFFFD.txt")}));

TEST(SafeFileName, LongNamesKeepTheirExtensionAndEveryNumberedNameFits) {
    // The limit is in bytes: 300 letters of two bytes and ".pdf" make 604. The cut has to fall in
    // the stem, between whole characters, to keep the extension.
    const QString longName = QString(300, u'é') + QStringLiteral(".pdf");
    const QString safe = safeFileName(longName);
    EXPECT_LE(safe.toUtf8().size(), kMaxFileNameBytes);
    EXPECT_TRUE(safe.endsWith(QStringLiteral("é.pdf")));
    // Cleaning a name twice must change nothing more.
    EXPECT_EQ(safeFileName(safe), safe);

    // " (12)" adds five bytes to a name already cut to the limit, so the stem has to be shortened
    // again to make room.
    const QString twelfth = numberedFileName(safe, 12);
    EXPECT_LE(twelfth.toUtf8().size(), kMaxFileNameBytes);
    EXPECT_TRUE(twelfth.endsWith(QStringLiteral(" (12).pdf")));
    // The cut must not reach the number, or two copies would get the same name.
    EXPECT_NE(numberedFileName(safe, 2), numberedFileName(safe, 3));

    // One byte per character: an off-by-one in the cut shows here and not with two-byte characters.
    EXPECT_EQ(safeFileName(QString(300, u'a')), QString(255, u'a'));

    // The name is 2 + 250 = 252 bytes and fits, but with " (9)" it would be 256. Such a long
    // extension leaves no room to cut the stem, so the number is expected at the very end and not
    // before the extension.
    const QString hugeExtension = QStringLiteral("a.") + QString(250, u'x');
    EXPECT_LE(numberedFileName(safeFileName(hugeExtension), 9).toUtf8().size(), kMaxFileNameBytes);
    EXPECT_TRUE(numberedFileName(safeFileName(hugeExtension), 9).endsWith(QStringLiteral(" (9)")));
}

TEST(NumberedFileName, SplitsTheLastExtension) {
    // Number 1 stands for the name itself and adds nothing.
    EXPECT_EQ(numberedFileName(QStringLiteral("report.pdf"), 1), QStringLiteral("report.pdf"));
    EXPECT_EQ(numberedFileName(QStringLiteral("report.pdf"), 2), QStringLiteral("report (2).pdf"));
    EXPECT_EQ(numberedFileName(QStringLiteral("IMG_0042.HEIC"), 3), QStringLiteral("IMG_0042 (3).HEIC"));
    EXPECT_EQ(numberedFileName(QStringLiteral("Notes"), 2), QStringLiteral("Notes (2)"));
    // Only what follows the last dot counts as the extension, so "tar" stays with the stem.
    EXPECT_EQ(numberedFileName(QStringLiteral("archive.tar.gz"), 2), QStringLiteral("archive.tar (2).gz"));
}

// Makes an entry whose only telling parts are its name and date, the two things the sorts look at.
TavrinFileEntry named(const char* name, double date) {
    return TavrinFileEntry{TavrinFileEntry::ID::document(QStringLiteral("/d/") + QString::fromUtf8(name)),
                           QString::fromUtf8(name),
                           std::nullopt,
                           UTType::data(),
                           FileDate{date},
                           std::nullopt,
                           true};
}

TEST(EntryOrdering, RebuildSortsByDateThenByNameAsPeopleReadIt) {
    // Five entries share date 1, so their names decide. Letters are compared without regard to
    // case first, and "file2" comes before "file10" because digits count as numbers. "a.txt" is
    // given before "A.txt" and must still come after it.
    std::vector<TavrinFileEntry> entries{named("late.txt", 9),  named("file10.txt", 1), named("B.txt", 1),
                                         named("file2.txt", 1), named("a.txt", 1),      named("A.txt", 1),
                                         named("early.txt", 0)};
    sortForRebuild(entries);
    EXPECT_EQ(test::namesOf(entries),
              (QStringList{QStringLiteral("early.txt"), QStringLiteral("A.txt"), QStringLiteral("a.txt"),
                           QStringLiteral("B.txt"), QStringLiteral("file2.txt"), QStringLiteral("file10.txt"),
                           QStringLiteral("late.txt")}));
}

TEST(EntryOrdering, ArrivalsSortByPlacementThenPlainly) {
    // The entries' own dates are all 0; the date beside each entry is its placement, and that is
    // what sorts first.
    std::vector<ArrivingEntry> arrivals{
        {named("a.txt", 0), FileDate{1}},     {named("file2.txt", 0), FileDate{1}},
        {named("B.txt", 0), FileDate{1}},     {named("file10.txt", 0), FileDate{1}},
        {named("first.txt", 0), FileDate{0}}, {named("e\u0301.txt", 0), FileDate{1}},
        {named("\u00e9.txt", 0), FileDate{1}}};
    // With equal placement the comparison is plain: capitals come before small letters, and
    // "file10" before "file2" since 1 is less than 2. The decomposed é has to be compared in its
    // composed form, or its leading "e" would put it ahead of "file10".
    sortArrivals(arrivals);
    QStringList names;
    for (const auto& arrival : arrivals) {
        names.append(arrival.entry.name);
    }
    // Composed and decomposed forms are the same name and keep their order.
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("first.txt"), QStringLiteral("B.txt"), QStringLiteral("a.txt"),
                           QStringLiteral("file10.txt"), QStringLiteral("file2.txt"),
                           QStringLiteral("e\u0301.txt"), QStringLiteral("\u00e9.txt")}));
}

} // namespace
} // namespace tavrin::files
