// Several programs write one data folder's catalog: the window, tavrin-files, the links' receptions.
// None may lose what another added.

#include "FilesTestSupport.h"
#include "files/FileCatalogStore.h"
#include "files/FileLibraryStore.h"
#include "files/FileServices.h"
#include "files/OperationCancellation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cctype>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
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

    // Makes GoogleTest show a parameter by its name in its messages; the function object has no
    // useful printed form.
    friend void PrintTo(const CatalogChange& change, std::ostream* out) { *out << change.name; }
};

// The suite combines this list with itself, so three changes give nine ordered pairs. A new entry
// here is tested against all the others and itself, on both sides.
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
        // Uses the standard services, not the fixture's counting scope and controllable
        // coordinators. The two libraries share the data folder on disk and no object in memory.
        return std::make_unique<TavrinFileLibrary>(FileLibraryStore::Locations::of(*container_),
                                                   FileServices::standard(container_->root()));
    }

    // "WHO.txt" in the folder named.
    FileMaker maker(const QString& who) {
        // The function captures the fixture by pointer, so it may only be used while the test
        // runs.
        return [this, who](const QString& folder) {
            const QString name = who + QStringLiteral(".txt");
            // Documents lies inside the container, while the other folders lie directly in the
            // test folder. For example, maker("theirs") called with "received" writes
            // received/theirs.txt there.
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

    // The other library is a temporary that is destroyed at the end of this statement. Its change
    // is therefore complete before ours begins, and this library can only learn of it from the
    // disk.
    theirs.apply(*anotherProgram(), maker(QStringLiteral("theirs")));
    ours.apply(library(), maker(QStringLiteral("ours")));

    const QStringList listedHere = namesOf(files());
    // Asks a library made just now, which has to read everything from disk. Comparing both lists
    // shows that what this library believes is also what it saved.
    const QStringList listedThere = namesOf(wait(anotherProgram()->files()));
    // The order matters too: each addition goes after what was there before, including what the
    // other program added.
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
                             // GoogleTest accepts only letters, digits and underscores in test
                             // names, so "registers a document" becomes registers_a_document.
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

class SharedCatalogOfLibrary : public test::LibraryFixture {};

TEST_F(SharedCatalogOfLibrary, AListingShowsWhatAnotherProgramAddedAndTrashingKeepsIt) {
    const TavrinFileEntry mine = registerPath(outside(QStringLiteral("mine.txt")));
    // Lets this library read the catalog before the other one adds to it, so the listing below
    // would be out of date if it were answered from memory alone.
    files();
    TavrinFileLibrary other(FileLibraryStore::Locations::of(*container_), FileServices::standard(container_->root()));
    wait(other.registerFile(QUrl::fromLocalFile(outside(QStringLiteral("theirs.txt")))));

    EXPECT_EQ(namesOf(files()), (QStringList{QStringLiteral("mine.txt"), QStringLiteral("theirs.txt")}));
    // Trashing rewrites the saved list. It must take out this one entry and leave the other
    // program's in place.
    const auto result = wait(library().trash({mine}));
    EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join(u'\n').toStdString();
    EXPECT_EQ(namesOf(wait(other.files())), QStringList{QStringLiteral("theirs.txt")});
}

// Two processes registering files at the same time, each over its own store: every registration stays.
TEST_F(SharedCatalogOfLibrary, TwoProcessesRegisteringAtOnceLoseNothing) {
    constexpr int kEach = 40;
    // All files exist before the fork, so the two processes do nothing but register and compete
    // for the catalog as much as possible.
    for (int i = 0; i < kEach; ++i) {
        outside(QStringLiteral("parent-%1.txt").arg(i));
        outside(QStringLiteral("child-%1.txt").arg(i));
    }
    files();
    const auto registerAll = [this](const QString& prefix) {
        // Made inside the function, and so after the fork. Each process then has a store of its
        // own and inherits none from the other.
        FileLibraryStore store(FileLibraryStore::Locations::of(*container_), FileServices::standard(container_->root()));
        const OperationCancellation uncancelled;
        for (int i = 0; i < kEach; ++i) {
            store.registerFile(QUrl::fromLocalFile(outsidePath() + QStringLiteral("/%1-%2.txt").arg(prefix).arg(i)),
                               uncancelled);
        }
    };
    // The child has only the thread that called fork, which is why the registrations go through
    // the synchronous store and not through a library's tasks.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must leave through _exit on every path. Returning would run the rest of the test
    // and the fixture's destructor a second time, on folders the parent still uses.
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
    // Checked before the counts, so that an error in the child is not mistaken for lost
    // registrations.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process failed";

    // With 40 files from each process, 80 must be listed. The order file is counted as well, since
    // it is saved apart from the references and could lose rows of its own.
    EXPECT_EQ(files().size(), 2u * kEach);
    EXPECT_EQ(orderRows().size(), 2 * kEach);
}

// Another process that takes the catalog's lock and then stops (as under Ctrl-Z), until the test ends.
class StoppedHolder {
public:
    explicit StoppedHolder(const QString& lockFile) {
        // The holder may come before any library has made the folder, and opening the lock file
        // does not create parent folders.
        QDir().mkpath(QFileInfo(lockFile).path());
        const QByteArray path = QFile::encodeName(lockFile);
        // The pipe carries a single byte from the child to say that it has the lock.
        int taken[2];
        if (::pipe(taken) != 0) {
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            // Creates the file when it is missing, so the lock can be held before a library has
            // ever taken it.
            const int fd = ::open(path.constData(), O_RDWR | O_CREAT, 0600);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0) {
                ::_exit(1);
            }
            (void)!::write(taken[1], "l", 1);
            ::raise(SIGSTOP);
            // Should the child be continued, it still keeps the lock and never runs on into the
            // test's code.
            for (;;) {
                ::pause();
            }
        }
        ::close(taken[1]);
        char byte = 0;
        // Blocks until the byte arrives. If the child fails first, its exit closes the last
        // writing end, the read returns 0 and locked_ stays false; this is why the parent closes
        // its own writing end beforehand.
        locked_ = pid_ > 0 && ::read(taken[0], &byte, 1) == 1;
        ::close(taken[0]);
        int status = 0;
        // The byte is sent before the child stops, so the stop has to be waited for separately.
        // WUNTRACED makes waitpid return for a stopped child; without it the call would wait for
        // an exit that does not come.
        locked_ = locked_ && ::waitpid(pid_, &status, WUNTRACED) == pid_ && WIFSTOPPED(status);
    }
    StoppedHolder(const StoppedHolder&) = delete;
    StoppedHolder& operator=(const StoppedHolder&) = delete;
    ~StoppedHolder() { release(); }

    bool holdsTheLock() const { return locked_; }
    // SIGKILL ends even a stopped process, and the system drops its lock with it. Waiting for the
    // child afterwards means that the lock is free once this returns.
    void release() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            // Makes a second call do nothing, so a test may release early and the destructor can
            // still call this.
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
    bool locked_ = false;
};

class StoppedProgramOnTheCatalog : public test::LibraryFixture {
protected:
    QString lockFile() const { return FileCatalogStore(referencesFile()).lockFile(); }

    // The limit decides what a test shows: a short one makes operations give up soon, a very long
    // one leaves another cause as the only way out.
    std::unique_ptr<TavrinFileLibrary> libraryWaiting(std::chrono::milliseconds lockWait) {
        return std::make_unique<TavrinFileLibrary>(FileLibraryStore::Locations::of(*container_),
                                                   FileServices::standard(container_->root()), lockWait);
    }
};

// No failure at all counts as not in use, so a task that succeeded or ended otherwise makes the
// expectation fail without reading an empty optional.
bool inUse(const std::optional<FileFailure>& failure) {
    return failure && failure->is(TavrinFileLibraryError::CatalogInUse);
}

// A listing waits a few seconds at most for a program that stopped with the lock, then says why.
TEST_F(StoppedProgramOnTheCatalog, AListingGivesUpAndSaysAnotherProgramUsesTheList) {
    document(QStringLiteral("kept.txt"));
    const StoppedHolder holder(lockFile());
    ASSERT_TRUE(holder.holdsTheLock());

    const auto failure = test::failureOf(library().files());
    ASSERT_TRUE(inUse(failure));
    EXPECT_EQ(failure->description(), QStringLiteral("Another program is using the file list of this data "
                                                     "folder. Try again when it has finished."));
}

// Every change fails the same way and changes nothing; once the other program is gone, it goes through.
TEST_F(StoppedProgramOnTheCatalog, ChangesFailWithoutLosingAnythingAndWorkOnceItLetsGo) {
    const QString picked = outside(QStringLiteral("picked.txt"));
    const QString received = outside(QStringLiteral("received.txt"));
    // Both changes below have to run into the limit, so a tenth of a second keeps the test short.
    const auto library = libraryWaiting(std::chrono::milliseconds(100));
    StoppedHolder holder(lockFile());
    ASSERT_TRUE(holder.holdsTheLock());

    EXPECT_TRUE(inUse(test::failureOf(library->registerFile(QUrl::fromLocalFile(picked)))));
    EXPECT_TRUE(inUse(test::failureOf(library->publishIncoming(received, QStringLiteral("received.txt")))));
    EXPECT_TRUE(test::exists(received)) << "a reception that could not be placed keeps its file";
    EXPECT_FALSE(test::exists(documentsPath() + QStringLiteral("/received.txt")));

    holder.release();
    // The same calls on the same library, so the earlier failures must not have left anything
    // behind that gets in the way of a new attempt.
    wait(library->registerFile(QUrl::fromLocalFile(picked)));
    wait(library->publishIncoming(received, QStringLiteral("received.txt")));
    EXPECT_EQ(namesOf(wait(library->files())), (QStringList{QStringLiteral("picked.txt"),
                                                            QStringLiteral("received.txt")}));
}

// A program told to end does not wait for the lock: the library goes while the other program still
// holds it, however long the library would otherwise wait, and the waiting operation fails.
TEST_F(StoppedProgramOnTheCatalog, ReleasingTheLibraryEndsItsWait) {
    const StoppedHolder holder(lockFile());
    ASSERT_TRUE(holder.holdsTheLock());
    // An hour is far longer than the test may take, so finishing at all shows that it was the
    // release that ended the wait.
    auto library = libraryWaiting(std::chrono::hours(1));
    auto listing = library->files();
    auto later = library->files();

    // Both tasks outlive the library here. They must still end, with a failure their holder can
    // read, and not stay pending.
    library.reset();

    EXPECT_TRUE(inUse(test::failureOf(std::move(listing))));
    EXPECT_TRUE(inUse(test::failureOf(std::move(later))));
}

} // namespace
} // namespace tavrin::files
