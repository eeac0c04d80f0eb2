/*
 * Exercises the receiving side of a file transfer on a real folder: cleaning the announced name,
 * writing bytes into a hidden partial file, and placing the finished file under its final name. A
 * reception is built from a header, fed with append, finished and then published, either in two
 * calls or in one; the helpers below block until those asynchronous steps end. Other tests cover
 * receptions that are abandoned, short, overlong or without a folder, the sweep of leftover
 * partial files, and the spare partial file made ahead on a worker. Where order on the worker
 * matters, a promise holds it at a gate instead of relying on timing.
 */
#include "link/transfer/IncomingFile.h"

#include "link/transfer/SparePartialFile.h"
#include "support/TestFolder.h"
#include "support/WaitForTask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tavrin::link {
namespace {

// Sets only the name and size. The remaining fields keep their defaults, and a header left that
// way is expected to count as final.
FileHeader header(const QString& name, std::int64_t size) {
    FileHeader made;
    made.name = name;
    made.size = size;
    return made;
}

// The marker text keeps a missing file from passing for an empty one: a plain readAll on a file
// that failed to open would also give no bytes, and the empty-file test compares with "".
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Waits for the file's writes to end.
std::optional<QString> finishWriting(IncomingFile& file) {
    return test::wait(file.finishWriting());
}

// Succeeds only after finishWriting has succeeded on the same file; otherwise the result is an
// interrupted reception.
FileReception publish(IncomingFile& file) {
    return test::wait(file.publish());
}

FileReception finishAndPublish(IncomingFile& file) {
    return test::wait(file.finishAndPublish());
}

// Returns once the work posted to `worker` so far has run.
void waitForIdle(SerialExecutor& worker) {
    // The marker task queues behind the earlier ones, so its promise is set only when they are
    // done. Calling this from a task on the same worker would block it forever.
    std::promise<void> idle;
    worker.post([&] { idle.set_value(); });
    idle.get_future().wait();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A failed ASSERT here returns from this helper only, and the calling test goes on with the
    // failure recorded. The QFile closes as it leaves scope, so the bytes can be read back once
    // the helper returns.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Replaced characters stay as underscores, while dots and spaces at the ends go. For
// "../../etc/passwd" the slashes give ".._.._etc_passwd", and trimming the leading dots leaves
// "_.._etc_passwd"; the inner dots are harmless to the path once no separator remains. A leading
// control character is replaced rather than trimmed, hence "_x".
TEST(SafeFilename, SeparatorsAndControlsBecomeUnderscoresAndEndsAreTrimmed) {
    const struct {
        QString name;
        QString safe;
    } cases[] = {
        {QStringLiteral("../a:b"), QStringLiteral("_a_b")},
        {QStringLiteral("..\u200B/a:b"), QStringLiteral("__a_b")}, // a zero-width space splits too
        {QStringLiteral("a/b\\c:d"), QStringLiteral("a_b_c_d")},
        {QStringLiteral("line\nbreak\ttab"), QStringLiteral("line_break_tab")},
        {QString(QChar(u'\0')) + QStringLiteral("x"), QStringLiteral("_x")},
        {QStringLiteral("\u202Egpj.exe"), QStringLiteral("_gpj.exe")}, // a direction override cannot hide
        {QStringLiteral(" .hidden. "), QStringLiteral("hidden")},
        {QStringLiteral("\u3000name\u00A0"), QStringLiteral("name")},
        {QStringLiteral("../../etc/passwd"), QStringLiteral("_.._etc_passwd")},
        {QStringLiteral("IMG_0042.HEIC"), QStringLiteral("IMG_0042.HEIC")},
        {QStringLiteral("Caf\u00E9 \U0001F44D\U0001F3FD.txt"),
         QStringLiteral("Caf\u00E9 \U0001F44D\U0001F3FD.txt")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IncomingFile::safeFilename(c.name, QStringLiteral("File")), c.safe) << c.name.toStdString();
    }
}

TEST(SafeFilename, NothingLeftGivesTheRolesFallback) {
    // The last name mixes dots and spaces, so the trimming has to strip both kinds together:
    // removing one kind and then the other once would leave something behind.
    for (const QString& name : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("..."),
                                QStringLiteral("   "), QStringLiteral(" . . ")}) {
        EXPECT_EQ(IncomingFile::safeFilename(name, IncomingFile::fallbackName(Role::Phone)), u"File");
        EXPECT_EQ(IncomingFile::safeFilename(name, IncomingFile::fallbackName(Role::Mac)), u"Photo");
    }
}

// The limit counts UTF-8 bytes, but the cut falls between whole visible characters, so a result
// may be shorter than 230. One "a" and 115 two-byte letters make 231 bytes; dropping one letter
// gives 229. A letter with a combining accent goes as a unit: 228 + 3 = 231, leaving 228. A flag
// of 8 bytes fits after 222 letters but not after 223.
TEST(SafeFilename, LongNamesAreCutToWholeCharactersWithin230Bytes) {
    const QString a(1, u'a');
    // With an extension, its bytes are set aside first. ".txt" leaves 226 bytes for the stem,
    // which holds 56 four-byte emoji, 228 bytes in all. Only the last suffix counts, so ".tar.gz"
    // keeps ".gz" and 227 letters. In the mixed Indic and emoji row a pair takes 7 bytes: 32 pairs
    // make 224, the next letter 227, and another emoji would reach 231.
    const struct {
        QString name;
        QString safe;
    } cases[] = {
        {a.repeated(230), a.repeated(230)},
        {a.repeated(231), a.repeated(230)},
        {a + QStringLiteral("\u00E9").repeated(115), a + QStringLiteral("\u00E9").repeated(114)},
        {a.repeated(228) + QStringLiteral("e\u0301"), a.repeated(228)},
        {a.repeated(226) + QStringLiteral("\U0001F44D\U0001F3FD"), a.repeated(226)},
        {a.repeated(222) + QStringLiteral("\U0001F1EB\U0001F1F7"),
         a.repeated(222) + QStringLiteral("\U0001F1EB\U0001F1F7")},
        {a.repeated(223) + QStringLiteral("\U0001F1EB\U0001F1F7"), a.repeated(223)},
        // One character longer than the limit leaves nothing.
        {a + QStringLiteral("\u0301").repeated(200), QStringLiteral("File")},
        // An emoji after an Indic letter stays whole and counts its four bytes once.
        {QStringLiteral("\u0A0A\U0001F600").repeated(100),
         QStringLiteral("\u0A0A\U0001F600").repeated(32) + QStringLiteral("\u0A0A")},
        {a.repeated(226) + QStringLiteral("\u0A0A\U0001F600zzzz"), a.repeated(226) + QStringLiteral("\u0A0A")},
        // The extension stays; the stem is cut instead.
        {QStringLiteral("\U0001F600").repeated(61) + QStringLiteral(".txt"),
         QStringLiteral("\U0001F600").repeated(56) + QStringLiteral(".txt")},
        {a.repeated(300) + QStringLiteral(".tar.gz"), a.repeated(227) + QStringLiteral(".gz")},
        // An extension too long to be one is cut like the rest.
        {a.repeated(240) + QStringLiteral(".abcdefghijklmnopq"), a.repeated(230)},
    };
    for (const auto& c : cases) {
        const QString safe = IncomingFile::safeFilename(c.name, QStringLiteral("File"));
        EXPECT_EQ(safe, c.safe) << c.name.size();
        EXPECT_LE(safe.toUtf8().size(), 230);
    }
}

class IncomingFileTest : public ::testing::Test {
protected:
    // Only a path: SetUp does not create this folder, so a test that finds it there knows the
    // reception made it. The folder for partial files, by contrast, must already exist.
    QString documents() const { return root.file(QStringLiteral("Documents")); }
    QString tmp() const { return root.file(QStringLiteral("tmp")); }
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(tmp())); }

    test::TestFolder root;
};

TEST_F(IncomingFileTest, WritesIntoAHiddenOwnerOnlyPartialFileThatGoesAwayWithIt) {
    QString partial;
    {
        IncomingFile file(header(QStringLiteral("notes.txt"), 5), Role::Phone, documents(), tmp());
        ASSERT_TRUE(file.temporaryPath());
        partial = *file.temporaryPath();
        EXPECT_EQ(QFileInfo(partial).absolutePath(), tmp());
        // The middle part is a UUID without braces, 36 characters long. The sweep of stale files
        // recognises partial files by this shape, so the two have to change together.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\.tavrin-vask-[0-9a-f-]{36}\\.part$"))
                        .match(QFileInfo(partial).fileName())
                        .hasMatch())
            << partial.toStdString();
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(partial).constData(), &info), 0);
        // The mask 07777 drops the file type bits and keeps all permission and special bits, so
        // any group or other access would fail the comparison.
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        EXPECT_TRUE(QFileInfo(documents()).isDir());

        file.append("ab");
        // Two of five bytes are in, so finishing gives no path. The refusal does not end the
        // reception: the next append adds the missing three and the second attempt succeeds.
        EXPECT_FALSE(finishWriting(file)) << "bytes still expected";
        file.append("cde");
        EXPECT_EQ(file.remaining(), 0);
        EXPECT_EQ(finishWriting(file), partial);
        EXPECT_EQ(contents(partial), "abcde");
    }
    EXPECT_FALSE(QFileInfo::exists(partial));
}

TEST_F(IncomingFileTest, AnEmptyFileIsFinishedAtOnceAndHeaderFieldsAreKept) {
    FileHeader announced = header(QStringLiteral("empty"), 0);
    announced.previewID = QUuid::createUuid();
    announced.itemID = QUuid::createUuid();
    IncomingFile file(announced, Role::Phone, documents(), tmp());
    EXPECT_TRUE(file.isFinal());
    EXPECT_EQ(file.previewID(), announced.previewID);
    EXPECT_EQ(file.itemID(), announced.itemID);
    // No append is needed at size 0, yet a partial file must still exist, since the path is read
    // back below.
    const auto finished = finishWriting(file);
    ASSERT_TRUE(finished);
    EXPECT_EQ(contents(*finished), "");

    announced.final = false;
    EXPECT_FALSE(IncomingFile(announced, Role::Phone, documents(), tmp()).isFinal());
}

TEST_F(IncomingFileTest, WithoutAFolderNothingIsCreatedAndTheFileCannotFinish) {
    writeFile(root.file(QStringLiteral("plain")), "x");
    const struct {
        // An absent folder is reported without a storage failure, whereas one that cannot be used
        // gives InputOutput. The third row shows that a missing partial folder is not created for
        // the caller.
        std::optional<QString> directory;
        QString partialFolder;
        std::optional<StorageFailure> failure; // none where the platform gives no folder at all
    } cases[] = {
        {std::nullopt, tmp(), std::nullopt},
        // Cannot be created under a file.
        {root.file(QStringLiteral("plain/Documents")), tmp(), StorageFailure::InputOutput},
        {documents(), root.file(QStringLiteral("missing")), StorageFailure::InputOutput},
    };
    for (const auto& c : cases) {
        IncomingFile file(header(QStringLiteral("a.txt"), 1), Role::Mac, c.directory, c.partialFolder);
        EXPECT_FALSE(file.temporaryPath());
        file.append("x");
        EXPECT_FALSE(finishWriting(file));
        EXPECT_EQ(file.storageFailure(), c.failure);
        EXPECT_EQ(publish(file), FileReception::interrupted(c.failure));
        // A fresh reception for the combined call, so its result does not depend on the attempts
        // already made on the first one. Both routes must report the same failure.
        IncomingFile again(header(QStringLiteral("a.txt"), 1), Role::Mac, c.directory, c.partialFolder);
        again.append("x");
        EXPECT_EQ(finishAndPublish(again), FileReception::interrupted(c.failure));
    }
    // Partial files start with a dot, so without the Hidden flag a leftover one would go
    // unnoticed.
    EXPECT_TRUE(QDir(tmp()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST_F(IncomingFileTest, MoreBytesThanAnnouncedCannotFinish) {
    IncomingFile file(header(QStringLiteral("a"), 1), Role::Phone, documents(), tmp());
    // Two bytes arrive for an announced size of one. The surplus is not cut off to make the file
    // fit; the reception simply cannot finish.
    file.append("xy");
    EXPECT_FALSE(finishWriting(file));
}

// Finishing and publishing one after the other, or in one trip to the worker, places the file alike.
TEST_F(IncomingFileTest, PublishingPlacesTheSafeNameInTheFolderBesideExistingFiles) {
    const auto separately = [](IncomingFile& file) {
        EXPECT_TRUE(finishWriting(file));
        return publish(file);
    };
    const struct {
        const char* name;
        std::function<FileReception(IncomingFile&)> finish;
    } cases[] = {{"finished, then published", separately}, {"finished and published", finishAndPublish}};
    const QString downloads = root.file(QStringLiteral("Downloads"));
    ASSERT_TRUE(QDir().mkpath(downloads));
    // This is the cleaned form of "../../photo.jpg", so the name is already taken. The new file
    // must then become "_.._photo (2).jpg", with the number before the extension, and leave the
    // old bytes untouched.
    writeFile(downloads + QStringLiteral("/_.._photo.jpg"), "old");
    const auto worker = std::make_shared<SerialExecutor>("incoming-file-test");
    for (const bool onWorker : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (onWorker ? " on a worker" : " at once"));
            // Declared outside the inner block so that the published file can be examined after
            // its IncomingFile is destroyed.
            QString saved;
            {
                IncomingFile file(header(QStringLiteral("../../photo.jpg"), 3), Role::Mac, downloads,
                                  downloads, onWorker ? worker : nullptr);
                file.append("new");
                EXPECT_EQ(c.finish(file),
                          FileReception::saved(QStringLiteral("_.._photo (2).jpg"), Destination::Files,
                                               std::nullopt, std::nullopt, true));
                ASSERT_TRUE(file.savedPath());
                saved = *file.savedPath();
                // Once published, there is no temporary path left, so the end of the reception has
                // no partial file to delete.
                EXPECT_FALSE(file.temporaryPath());
            }
            EXPECT_EQ(QFileInfo(saved).absolutePath(), downloads);
            EXPECT_EQ(contents(saved), "new") << "a published file outlives its record";
            // Four passes share this folder. Without the removal, the next one would find "(2)"
            // taken as well and fail its expected name.
            QFile::remove(saved);
        }
    }
    EXPECT_EQ(contents(downloads + QStringLiteral("/_.._photo.jpg")), "old");
    EXPECT_EQ(QDir(downloads).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no partial file is left";
}

// A reception that ends while its file is being synced is not placed: its partial file goes with it.
TEST_F(IncomingFileTest, AFileAbandonedWhileItIsFinishedIsNotPublished) {
    const QString downloads = root.file(QStringLiteral("Downloads"));
    const auto worker = std::make_shared<SerialExecutor>("incoming-file-test");
    {
        IncomingFile file(header(QStringLiteral("a.txt"), 2), Role::Mac, downloads, downloads, worker);
        file.append("ab");
        std::promise<void> release;
        // Holds the worker so that nothing queued behind this task can run before abandon() is
        // called. The shared future can be copied along with the lambda. The gate has to open
        // before the result is awaited, or the test would hang.
        worker->post([gate = release.get_future().share()] { gate.wait(); });
        auto finishing = file.finishAndPublish();
        file.abandon();
        release.set_value();
        EXPECT_EQ(test::wait(std::move(finishing)), FileReception::interrupted());
        EXPECT_FALSE(file.savedPath());
    }
    // The reception is destroyed by now; whatever it left on the worker has to run before the
    // folder is listed.
    waitForIdle(*worker);
    EXPECT_TRUE(QDir(downloads).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(IncomingFileTest, PublishingNeedsAFinishedFile) {
    const QString downloads = root.file(QStringLiteral("Downloads"));
    IncomingFile file(header(QStringLiteral("a.txt"), 2), Role::Mac, downloads, downloads);
    file.append("ab");
    // All the bytes are there, but finishWriting was never called, so publishing alone is refused.
    // finishAndPublish below does that step itself and fails for the missing byte instead.
    EXPECT_EQ(publish(file), FileReception::interrupted());
    IncomingFile unfinished(header(QStringLiteral("b.txt"), 2), Role::Mac, downloads, downloads);
    unfinished.append("b");
    EXPECT_EQ(finishAndPublish(unfinished), FileReception::interrupted()) << "a byte is still expected";
    // Hidden is left out on purpose of the listing: both receptions are still alive and may hold
    // their dot-named partial files. Only a visible, published file would count here.
    EXPECT_TRUE(QDir(downloads).entryList(QDir::Files).isEmpty());
}

TEST_F(IncomingFileTest, StalePartialFilesOfAnEarlierRunAreRemovedAndNothingElse) {
    const QString stale =
        QStringLiteral("/.tavrin-vask-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    writeFile(tmp() + stale + QStringLiteral(".part"), "old");
    writeFile(tmp() + QStringLiteral("/.tavrin-vask-") + QUuid::createUuid().toString(QUuid::WithoutBraces) +
                  QStringLiteral(".part"),
              "old");
    // Each name misses the pattern in one way: no prefix, no UUID, or no ".part" ending. A looser
    // match in the sweep would delete one of them.
    const QStringList kept{QStringLiteral("keep.part"), QStringLiteral(".tavrin-vask-x.part"),
                           QStringLiteral(".tavrin-vask-") +
                               QUuid::createUuid().toString(QUuid::WithoutBraces)};
    for (const QString& name : kept) {
        writeFile(tmp() + u'/' + name, "mine");
    }

    EXPECT_EQ(IncomingFile::removeStalePartialFiles(tmp()), 2);
    QStringList left = QDir(tmp()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    QStringList expected = kept;
    expected.sort();
    EXPECT_EQ(left, expected);
}

// Another link of the role shares the folder: the partial files of its receptions, written or made ahead,
// are live and stay.
TEST_F(IncomingFileTest, PartialFilesOfLiveReceptionsAreNotStale) {
    IncomingFile written(header(QStringLiteral("a.txt"), 2), Role::Mac, tmp(), tmp());
    written.append("ab");
    ASSERT_TRUE(finishWriting(written));
    IncomingFile writing(header(QStringLiteral("b.txt"), 2), Role::Mac, tmp(), tmp());
    const auto spare = PartialFile::create(tmp());
    ASSERT_TRUE(spare);
    writeFile(tmp() + QStringLiteral("/.tavrin-vask-") + QUuid::createUuid().toString(QUuid::WithoutBraces) +
                  QStringLiteral(".part"),
              "old");

    // Four partial files with the same kind of name lie in the folder, and only the one that no
    // live object owns may go. The name alone therefore cannot decide what is stale.
    EXPECT_EQ(IncomingFile::removeStalePartialFiles(tmp()), 1);
    EXPECT_TRUE(QFileInfo::exists(*writing.temporaryPath()));
    EXPECT_TRUE(QFileInfo::exists(spare->path()));
    // Publishing after the sweep proves that the finished but unplaced bytes survived it.
    const FileReception published = publish(written);
    EXPECT_EQ(published.kind, FileReception::Kind::Saved);
    EXPECT_EQ(contents(tmp() + QStringLiteral("/a.txt")), "ab");
}

// A spare is made on the worker and handed over once; one the reception no longer wants is deleted, and a
// making not yet started when the spare is taken is called off.
TEST_F(IncomingFileTest, ASpareIsMadeOnTheWorkerAndNoneOutlivesItsDrop) {
    const auto partials = [&] {
        return QDir(tmp()).entryList({QStringLiteral(".tavrin-vask-*.part")}, QDir::Files | QDir::Hidden);
    };
    SerialExecutor worker("spare-test");
    SparePartialFile spare;
    EXPECT_FALSE(spare.take()) << "none asked for";

    spare.prepare(worker, tmp());
    spare.prepare(worker, tmp());
    waitForIdle(worker);
    ASSERT_EQ(partials().size(), 1) << "one at a time";
    // Stays alive to the end of the test, so its file is included in the later counts: two with a
    // second spare, one after the drop.
    const std::unique_ptr<PartialFile> taken = spare.take();
    ASSERT_TRUE(taken);
    EXPECT_EQ(QFileInfo(taken->path()).fileName(), partials().front());
    EXPECT_FALSE(spare.take()) << "handed over once";

    spare.prepare(worker, tmp());
    waitForIdle(worker);
    ASSERT_EQ(partials().size(), 2);
    // The folder is listed straight afterwards, without waiting for the worker, so the spare's
    // file must be gone when drop() returns.
    spare.drop();
    EXPECT_EQ(partials(), QStringList{QFileInfo(taken->path()).fileName()});

    std::promise<void> release;
    worker.post([gate = release.get_future().share()] { gate.wait(); });
    spare.prepare(worker, tmp());
    // The making is queued behind the gate, so take() has to return empty at once; waiting for the
    // worker would deadlock here. It also cancels the request, which is why the count below stays
    // at the one file already taken.
    EXPECT_FALSE(spare.take()) << "the making has not started";
    release.set_value();
    waitForIdle(worker);
    EXPECT_EQ(partials().size(), 1) << "and it never does";
}

} // namespace
} // namespace tavrin::link
