// Several programs write one data folder's catalog: the window, tavrin-files, the links' receptions.
// None may lose what another added.

#include "FilesTestSupport.h"
#include "files/FileLibraryStore.h"
#include "files/FileServices.h"
#include "files/OperationCancellation.h"

#include <QFileInfo>
#include <QUrl>
#include <cctype>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace tavrin::files {
namespace {

using test::namesOf;
using test::wait;

using FileMaker = std::function<QString(const QString& folder)>;

// What a program does to the catalog: `library` is the one doing it; `made` makes the file it brings in,
// in one of the folders "outside", "received" or "Documents", and returns its path.
struct CatalogChange {
    const char* name;
    std::function<void(TavrinFileLibrary& library, const FileMaker& made)> apply;

    friend void PrintTo(const CatalogChange& change, std::ostream* out) { *out << change.name; }
};

const CatalogChange kChanges[] = {
    {"registers an outside file",
     [](TavrinFileLibrary& library, const FileMaker& made) {
         wait(library.registerFile(QUrl::fromLocalFile(made(QStringLiteral("outside")))));
     }},
    {"publishes a received file",
     [](TavrinFileLibrary& library, const FileMaker& made) {
         const QString path = made(QStringLiteral("received"));
         wait(library.publishIncoming(path, QFileInfo(path).fileName()));
     }},
    {"registers a document",
     [](TavrinFileLibrary& library, const FileMaker& made) {
         wait(library.registerFile(QUrl::fromLocalFile(made(QStringLiteral("Documents")))));
     }},
};

class SharedCatalog : public test::LibraryFixture,
                      public ::testing::WithParamInterface<std::tuple<CatalogChange, CatalogChange>> {
protected:
    // Another program's library over the same data folder.
    std::unique_ptr<TavrinFileLibrary> anotherProgram() {
        return std::make_unique<TavrinFileLibrary>(FileLibraryStore::Locations::of(*container_),
                                                   FileServices::standard(container_->root()));
    }

    // "WHO.txt" in the folder named.
    FileMaker maker(const QString& who) {
        return [this, who](const QString& folder) {
            const QString name = who + QStringLiteral(".txt");
            const QString path = folder == QLatin1String("Documents") ? documentsPath() + u'/' + name
                                                                      : folder_.file(folder + u'/' + name);
            test::writeFile(path, who.toUtf8());
            return path;
        };
    }
};

TEST_P(SharedCatalog, AChangeMadeAfterAnotherProgramsKeepsBoth) {
    const auto& [theirs, ours] = GetParam();
    document(QStringLiteral("existing.txt"));
    // This library has read the catalog before the other program changes it.
    ASSERT_EQ(files().size(), 1u);

    theirs.apply(*anotherProgram(), maker(QStringLiteral("theirs")));
    ours.apply(library(), maker(QStringLiteral("ours")));

    const QStringList listedHere = namesOf(files());
    const QStringList listedThere = namesOf(wait(anotherProgram()->files()));
    const QStringList expected{QStringLiteral("existing.txt"), QStringLiteral("theirs.txt"),
                               QStringLiteral("ours.txt")};
    EXPECT_EQ(listedHere, expected);
    EXPECT_EQ(listedThere, expected);
}

INSTANTIATE_TEST_SUITE_P(Changes, SharedCatalog, ::testing::Combine(::testing::ValuesIn(kChanges),
                                                                    ::testing::ValuesIn(kChanges)),
                         [](const auto& generated) {
                             std::string name = std::string("Theirs_") + std::get<0>(generated.param).name +
                                                "_Ours_" + std::get<1>(generated.param).name;
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

class SharedCatalogOfLibrary : public test::LibraryFixture {};

TEST_F(SharedCatalogOfLibrary, AListingShowsWhatAnotherProgramAddedAndTrashingKeepsIt) {
    const TavrinFileEntry mine = registerPath(outside(QStringLiteral("mine.txt")));
    files();
    TavrinFileLibrary other(FileLibraryStore::Locations::of(*container_), FileServices::standard(container_->root()));
    wait(other.registerFile(QUrl::fromLocalFile(outside(QStringLiteral("theirs.txt")))));

    EXPECT_EQ(namesOf(files()), (QStringList{QStringLiteral("mine.txt"), QStringLiteral("theirs.txt")}));
    const auto result = wait(library().trash({mine}));
    EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join(u'\n').toStdString();
    EXPECT_EQ(namesOf(wait(other.files())), QStringList{QStringLiteral("theirs.txt")});
}

// Two processes registering files at the same time, each over its own store: every registration stays.
TEST_F(SharedCatalogOfLibrary, TwoProcessesRegisteringAtOnceLoseNothing) {
    constexpr int kEach = 40;
    for (int i = 0; i < kEach; ++i) {
        outside(QStringLiteral("parent-%1.txt").arg(i));
        outside(QStringLiteral("child-%1.txt").arg(i));
    }
    files();
    const auto registerAll = [this](const QString& prefix) {
        FileLibraryStore store(FileLibraryStore::Locations::of(*container_), FileServices::standard(container_->root()));
        const OperationCancellation uncancelled;
        for (int i = 0; i < kEach; ++i) {
            store.registerFile(QUrl::fromLocalFile(outsidePath() + QStringLiteral("/%1-%2.txt").arg(prefix).arg(i)),
                               uncancelled);
        }
    };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            registerAll(QStringLiteral("child"));
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    registerAll(QStringLiteral("parent"));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process failed";

    EXPECT_EQ(files().size(), 2u * kEach);
    EXPECT_EQ(orderRows().size(), 2 * kEach);
}

} // namespace
} // namespace tavrin::files
