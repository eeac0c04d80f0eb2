/*
 * Checks that a LibraryWatch calls back when the library's files change behind its back. One test
 * body runs once per OutsideChange, and each parameter carries a function that alters the disk
 * directly instead of going through the fixture's library. The body prepares a document, starts
 * the watch, makes the change and then turns the event loop until the callback has counted
 * something.
 */
#include "FilesTestSupport.h"
#include "files/FileSystem.h"
#include "files/LibraryWatch.h"

#include <QFile>
#include <functional>

namespace tavrin::files {
namespace {

// A change to the library made by hand, as another program makes it.
struct OutsideChange {
    const char* name;
    std::function<void(const FileLibraryStore::Locations& where, const QString& outside)> make;
};

class LibraryWatchTest : public test::LibraryFixture, public ::testing::WithParamInterface<OutsideChange> {};

TEST_P(LibraryWatchTest, ReportsAChangeOfTheLibrary) {
    const auto where = FileLibraryStore::Locations::of(*container_);
    // Written before the watch starts, so its creation is not the change under test. The removal
    // case also needs it to exist.
    document(QStringLiteral("old.txt"));
    int changes = 0;
    const LibraryWatch watch(where, [&changes] { ++changes; });
    ASSERT_TRUE(watch.watching());

    GetParam().make(where, outsidePath());
    // Any count above zero passes, so a change reported in several steps is as good as one report.
    EXPECT_TRUE(tavrin::test::runEventLoopUntil([&changes] { return changes > 0; }));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, LibraryWatchTest,
    ::testing::Values(
        OutsideChange{"FileWrittenInDocuments",
                      [](const auto& where, const QString&) {
                          test::writeFile(where.documents + QStringLiteral("/new.txt"), "new");
                      }},
        OutsideChange{"FileMovedIntoDocuments",
                      [](const auto& where, const QString& outside) {
                          // The file is written outside first, so Documents only sees a finished
                          // file appear by rename and no write.
                          test::writeFile(outside + QStringLiteral("/moved.txt"), "moved");
                          ASSERT_TRUE(QFile::rename(outside + QStringLiteral("/moved.txt"),
                                                    where.documents + QStringLiteral("/moved.txt")));
                      }},
        OutsideChange{"FileRemovedFromDocuments",
                      [](const auto& where, const QString&) {
                          ASSERT_TRUE(QFile::remove(where.documents + QStringLiteral("/old.txt")));
                      }},
        OutsideChange{"OrderFileReplaced",
                      [](const auto& where, const QString&) {
                          // The store derives the order file's path from the path of the
                          // references file.
                          const FileCatalogStore store(where.referenceStore);
                          writeFileAtomically(store.orderStore(), encodeOrder({}));
                      }},
        OutsideChange{"ReferencesFileReplaced",
                      [](const auto& where, const QString&) {
                          writeFileAtomically(where.referenceStore, encodeReferences({}));
                      }}),
    [](const auto& generated) { return std::string(generated.param.name); });

} // namespace
} // namespace tavrin::files
