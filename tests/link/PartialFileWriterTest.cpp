/*
 * Drives the writer against real descriptors: a plain file, a full device, a read-only file and a
 * pipe. Each write is queued on the given worker, or done at once when there is none, and finish
 * or finishThen reports the outcome after the writes. A first failure is kept as an errno value,
 * and hasRoom with whenRoom lets a sender pause while the backlog is too large. No test closes a
 * descriptor it has given to a writer.
 */
#include "link/transfer/PartialFileWriter.h"

#include "support/TestFolder.h"
#include "support/WaitForTask.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <future>
#include <gtest/gtest.h>

namespace tavrin::link {
namespace {

bool finish(PartialFileWriter& writer) {
    return test::wait(writer.finish());
}

int openForWriting(const QString& path) {
    return ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
}

// On a worker and at once alike.
TEST(PartialFileWriter, WritesInOrderAndReportsAFailedDisk) {
    // The null pointer is the second case: without a worker the writer has to give the same
    // results on the calling thread.
    for (const auto& worker : {std::make_shared<SerialExecutor>("test-writer"), std::shared_ptr<SerialExecutor>()}) {
        SCOPED_TRACE(worker ? "on a worker" : "at once");
        test::TestFolder folder;
        const QString path = folder.file(QStringLiteral("partial"));
        {
            // The inner scope destroys the writer before the file is read back.
            PartialFileWriter writer(openForWriting(path), worker);
            writer.write("abc");
            writer.write("");
            writer.write("def");
            EXPECT_TRUE(finish(writer));
            EXPECT_EQ(writer.failure(), 0);
            EXPECT_FALSE(finish(writer)) << "only once";
        }
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), "abcdef");

        // A write the disk refused fails the file, and the writer keeps why.
        const struct {
            const char* name;
            int fd;
            int failure;
        } refusals[] = {
            {"a full disk", ::open("/dev/full", O_WRONLY | O_CLOEXEC), ENOSPC},
            {"a file open only for reading", ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC),
             EBADF},
        };
        for (const auto& refusal : refusals) {
            SCOPED_TRACE(refusal.name);
            ASSERT_GE(refusal.fd, 0);
            PartialFileWriter refused(refusal.fd, worker);
            refused.write("x");
            refused.write("y");
            EXPECT_FALSE(finish(refused));
            EXPECT_EQ(refused.failure(), refusal.failure);
        }

        // A pipe takes the bytes but cannot be synced: the file is not placed.
        int ends[2];
        // The read end stays open until the writer has finished; without a reader the write itself
        // would fail, and the sync would not be what is tested.
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        PartialFileWriter unsynced(ends[1], worker);
        unsynced.write("x");
        bool placed = false;
        // The result holds either the callback's text or an errno value. fsync on a pipe gives
        // EINVAL, so the callback must not run.
        const auto finished = test::wait(unsynced.finishThen([&placed]() -> PartialFileWriter::Finished {
            placed = true;
            return QStringLiteral("placed");
        }));
        EXPECT_EQ(finished, PartialFileWriter::Finished(EINVAL)) << "a failed sync fails the file";
        EXPECT_FALSE(placed);
        ::close(ends[0]);
    }
}

// A disk that falls behind holds the receiver back, and lets it go on once the backlog is written.
TEST(PartialFileWriter, SaysWhenABacklogOverTheLimitIsWritten) {
    test::TestFolder folder;
    auto worker = std::make_shared<SerialExecutor>("test-writer");
    std::promise<void> diskFree;
    // Occupies the worker until the promise is set, which keeps the following write in the queue
    // like a stalled disk.
    worker->post([busy = diskFree.get_future().share()] { busy.wait(); });

    PartialFileWriter writer(openForWriting(folder.file(QStringLiteral("partial"))), worker);
    EXPECT_TRUE(writer.hasRoom());
    // A backlog of exactly the limit already counts as full.
    writer.write(QByteArray(PartialFileWriter::kBacklogLimit, 'x'));
    EXPECT_FALSE(writer.hasRoom());
    bool resumed = false;
    writer.whenRoom([&] { resumed = true; });
    // The callback needs the event loop to arrive, so the loop is run for a short while to show
    // that nothing comes.
    EXPECT_FALSE(test::runEventLoopUntil([&] { return resumed; }, 0.05)) << "not while the disk is busy";

    diskFree.set_value();
    EXPECT_TRUE(test::runEventLoopUntil([&] { return resumed; }));
    EXPECT_TRUE(writer.hasRoom());
    EXPECT_TRUE(finish(writer));
}

} // namespace
} // namespace tavrin::link
