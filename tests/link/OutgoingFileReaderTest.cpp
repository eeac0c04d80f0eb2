/*
 * Checks how a file is opened, read in blocks and closed for sending, and how failures come back.
 * Reader calls are awaitable tasks: finish() passes one to capture(), which stores its result or
 * exception in an Outcome, and runs the event loop until it is done, so the tests read as
 * sequential code. Reads are counted against the size that open() returned. The last test covers
 * the error texts.
 */
#include "link/transfer/OutgoingFileReader.h"

#include "link/transfer/FileTransferError.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <system_error>

namespace tavrin::link {
namespace {

// How an awaited reader call ended.
template <class T> struct Outcome {
    // At most one of the three is filled; a systemError of 0 means that no system error was
    // caught.
    std::optional<T> value;
    std::optional<FileTransferError> failure;
    int systemError = 0;
};

// The coroutine owns the task but only refers to outcome, which must therefore outlive it.
// finish() keeps outcome in its own frame while it waits.
template <class T> Task<> capture(Task<T> task, Outcome<T>& outcome) {
    try {
        outcome.value = co_await std::move(task);
    } catch (const FileTransferFailure& failure) {
        outcome.failure = failure.error();
    } catch (const std::system_error& error) {
        outcome.systemError = error.code().value();
    }
}

template <class T> Outcome<T> finish(Task<T> task) {
    Outcome<T> outcome;
    auto captured = capture(std::move(task), outcome);
    EXPECT_TRUE(test::runEventLoopUntil([&] { return captured.isReady(); }));
    return outcome;
}

class OutgoingFileReaderTest : public ::testing::Test {
protected:
    // A name used twice has its content replaced. The QFile closes on return, so the bytes are
    // written out before the path is used.
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = folder.file(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }

    test::TestFolder folder;
    OutgoingFileReader reader;
};

TEST_F(OutgoingFileReaderTest, OpensOnlyRegularFilesOfAnAllowedSize) {
    const QString empty = file(QStringLiteral("empty"), {});
    // A missing file surfaces as the system's ENOENT, while a folder or an unwanted empty file is
    // a ReadFailed. One reader takes the cases in turn without close(), so open() must also work
    // after an earlier open or a failed one.
    const struct {
        QString path;
        bool allowEmpty;
        std::optional<std::int64_t> size;
        std::optional<FileTransferError> failure;
        int systemError;
    } cases[] = {
        {file(QStringLiteral("three"), "abc"), false, 3, std::nullopt, 0},
        {empty, true, 0, std::nullopt, 0},
        {empty, false, std::nullopt, FileTransferError::ReadFailed, 0},
        {folder.path(), true, std::nullopt, FileTransferError::ReadFailed, 0},
        {folder.file(QStringLiteral("missing")), true, std::nullopt, std::nullopt, ENOENT},
    };
    for (const auto& c : cases) {
        const auto opened = finish(reader.open(c.path, c.allowEmpty));
        EXPECT_EQ(opened.value, c.size) << c.path.toStdString();
        EXPECT_EQ(opened.failure, c.failure) << c.path.toStdString();
        EXPECT_EQ(opened.systemError, c.systemError) << c.path.toStdString();
    }
}

TEST_F(OutgoingFileReaderTest, ReadsExactlyTheAnnouncedBytesInOrder) {
    ASSERT_EQ(finish(reader.open(file(QStringLiteral("f"), "abcdefg"), false)).value, 7);
    EXPECT_EQ(finish(reader.read(4)).value, QByteArray("abcd"));
    EXPECT_EQ(finish(reader.read(3)).value, QByteArray("efg"));
    EXPECT_EQ(finish(reader.read(1)).failure, FileTransferError::ReadFailed) << "beyond the announced size";
}

// Blocks read ahead in one size and asked for in another are cut and joined behind a single prefix.
TEST_F(OutgoingFileReaderTest, EveryBlockComesBehindThePrefix) {
    OutgoingFileReader framing(QByteArray("#"));
    ASSERT_EQ(finish(framing.open(file(QStringLiteral("f"), "abcdefghij"), false, 3)).value, 10);
    // Reading ahead by 3 gives abc, def, ghi and j. The first read of 2 cuts gh from the third
    // block, and the next joins the left-over i with j. The prefix counts neither in the sizes
    // asked for nor in the 10 that open() returned.
    EXPECT_EQ(finish(framing.read(3)).value, QByteArray("#abc"));
    EXPECT_EQ(finish(framing.read(3)).value, QByteArray("#def"));
    EXPECT_EQ(finish(framing.read(2)).value, QByteArray("#gh"));
    EXPECT_EQ(finish(framing.read(2)).value, QByteArray("#ij"));
    EXPECT_EQ(finish(framing.read(1)).failure, FileTransferError::ReadFailed);
}

int openDescriptors() {
    // Descriptors appear as links, and those of sockets or pipes lead to no real path, so
    // QDir::System is needed to list them. The listing's own descriptor is in every count and
    // cancels out when two are compared.
    return static_cast<int>(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System |
                                                                             QDir::NoDotAndDotDot).size());
}

// However much of a file was taken, the reader leaves no descriptor open once it is closed.
TEST_F(OutgoingFileReaderTest, ClosingLeavesNoDescriptorOpen) {
    const struct {
        QByteArray content;
        std::int64_t taken;
    } cases[] = {{{}, 0}, {"abc", 3}, {QByteArray(100, 'x'), 10}, {QByteArray(100, 'x'), 0}};
    // The fixture's reader already exists here, so it is part of the baseline.
    const int before = openDescriptors();
    for (const auto& c : cases) {
        OutgoingFileReader oneFile;
        const QString path = file(QStringLiteral("f%1").arg(c.content.size()), c.content);
        ASSERT_EQ(finish(oneFile.open(path, true, 10)).value, c.content.size());
        // The cases cover an empty file, one read to its end, one left after 10 of 100 bytes, and
        // one never read from.
        if (c.taken > 0) {
            EXPECT_EQ(finish(oneFile.read(c.taken)).value, c.content.first(c.taken));
        }
        oneFile.close();
    }
    // Each reader's own worker has run its queued work by the time the reader is gone.
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(OutgoingFileReaderTest, AFileThatShrankAfterOpeningFailsInsteadOfEndingShort) {
    const QString path = file(QStringLiteral("f"), QByteArray(10, 'x'));
    ASSERT_EQ(finish(reader.open(path, false)).value, 10);
    ASSERT_TRUE(QFile::resize(path, 4));
    // Four of the ten announced bytes are left. They must not be handed out as a short block,
    // since the size was already given as 10.
    const auto read = finish(reader.read(10));
    EXPECT_FALSE(read.value);
    EXPECT_EQ(read.failure, FileTransferError::ReadFailed);
}

TEST_F(OutgoingFileReaderTest, NothingIsReadWithoutAnOpenFile) {
    EXPECT_EQ(finish(reader.read(1)).failure, FileTransferError::ReadFailed);
    ASSERT_EQ(finish(reader.open(file(QStringLiteral("f"), "abc"), false)).value, 3);
    reader.close();
    EXPECT_EQ(finish(reader.read(1)).failure, FileTransferError::ReadFailed);
}

TEST(FileTransferError, TextsUseTypographicApostrophes) {
    // The list is kept by hand, so a new error is checked only once it is added here.
    for (const auto error :
         {FileTransferError::Disconnected, FileTransferError::UpdateMac, FileTransferError::UpdatePhone,
          FileTransferError::Busy, FileTransferError::ReadFailed, FileTransferError::SaveFailed}) {
        EXPECT_FALSE(description(error).isEmpty());
        EXPECT_FALSE(description(error).contains(u'\''));
        EXPECT_EQ(FileTransferFailure(error).what(), description(error).toStdString());
    }
    EXPECT_EQ(description(FileTransferError::ReadFailed),
              QStringLiteral("Tavrin couldn\u2019t read the file."));
}

} // namespace
} // namespace tavrin::link
