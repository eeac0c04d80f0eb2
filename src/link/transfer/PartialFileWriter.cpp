#include "link/transfer/PartialFileWriter.h"

#include "platform/runtime/Descriptors.h"
#include "platform/runtime/MainThread.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>
#include <utility>

namespace tavrin::link {
namespace {

constexpr std::size_t kWritebackStep = 8 * 1024 * 1024;

} // namespace

struct PartialFileWriter::State {
    explicit State(int file) : fd(file) {}

    // On the worker, or on the main thread while writes go at once (the worker then only closes).
    int fd = -1;
    bool failed = false;
    // Why it failed, when a call said so; read on the main thread only once finishing is over.
    int failure = 0;
    std::size_t written = 0;
    std::size_t writebackStarted = 0;

    // Shared with the main thread.
    std::mutex mutex;
    std::size_t backlog = 0;
    bool abandoned = false;
    std::function<void()> roomWaiter;

    void fail(int error) {
        failed = true;
        failure = error;
    }
    void writeOut(const QByteArray& bytes, std::size_t length);
    bool close(bool sync);
    bool wasAbandoned() {
        const std::lock_guard lock(mutex);
        return abandoned;
    }
};

void PartialFileWriter::State::writeOut(const QByteArray& bytes, std::size_t length) {
    {
        const std::lock_guard lock(mutex);
        if (abandoned) {
            failed = true;
        }
    }
    if (!failed && !writeAll(fd, bytes.constData(), length)) {
        fail(errno);
    }
    written += length;
    // The disk starts on what is written while more arrives, so the sync at the end has little left.
    if (!failed && written - writebackStarted >= kWritebackStep) {
        ::sync_file_range(fd, static_cast<off_t>(writebackStarted), static_cast<off_t>(written - writebackStarted),
                          SYNC_FILE_RANGE_WRITE);
        writebackStarted = written;
    }
    std::function<void()> resume;
    {
        const std::lock_guard lock(mutex);
        backlog -= length;
        if (backlog < kBacklogLimit) {
            resume = std::exchange(roomWaiter, nullptr);
        }
    }
    if (resume) {
        postToMain(std::move(resume));
    }
}

bool PartialFileWriter::State::close(bool sync) {
    if (fd < 0) {
        return false;
    }
    if (sync && !failed && ::fsync(fd) != 0) {
        fail(errno);
    }
    if (::close(std::exchange(fd, -1)) != 0 && !failed) {
        fail(errno);
    }
    return !failed;
}

PartialFileWriter::PartialFileWriter(int fd, std::shared_ptr<SerialExecutor> worker, Writes writes)
    : state_(std::make_shared<State>(fd)), worker_(std::move(worker)), writes_(writes) {}

PartialFileWriter::~PartialFileWriter() {
    if (finished_) {
        return;
    }
    abandon();
    // An abandoned file is deleted: nothing to sync.
    if (!worker_) {
        state_->close(false);
        return;
    }
    worker_->post([state = state_] { state->close(false); });
}

void PartialFileWriter::write(QByteArray bytes, qsizetype length) {
    const auto count = static_cast<std::size_t>(std::clamp<qsizetype>(length, 0, bytes.size()));
    if (count == 0 || finished_) {
        return;
    }
    {
        const std::lock_guard lock(state_->mutex);
        state_->backlog += count;
    }
    if (!worker_ || writes_ == Writes::AtOnce) {
        state_->writeOut(bytes, count);
        return;
    }
    worker_->post([state = state_, bytes = std::move(bytes), count] { state->writeOut(bytes, count); });
}

void PartialFileWriter::abandon() {
    const std::lock_guard lock(state_->mutex);
    state_->abandoned = true;
    state_->roomWaiter = nullptr;
}

bool PartialFileWriter::hasRoom() const {
    const std::lock_guard lock(state_->mutex);
    return state_->backlog < kBacklogLimit;
}

void PartialFileWriter::whenRoom(std::function<void()> resume) {
    {
        const std::lock_guard lock(state_->mutex);
        if (state_->backlog >= kBacklogLimit) {
            state_->roomWaiter = std::move(resume);
            return;
        }
    }
    postToMain(std::move(resume));
}

Task<bool> PartialFileWriter::finish() {
    auto finishing = finishThen([] { return Finished(QString()); });
    const Finished finished = co_await std::move(finishing);
    co_return std::holds_alternative<QString>(finished);
}

int PartialFileWriter::failure() const {
    return state_->failure;
}

// The work is named and copies the parameter: g++ 12 frees a coroutine parameter moved into a lambda
// inside the co_await expression one time too many.
Task<PartialFileWriter::Finished> PartialFileWriter::finishThen(std::function<Finished()> then) {
    if (finished_) {
        co_return Finished(0);
    }
    finished_ = true;
    auto closing = [state = state_, then]() -> Finished {
        if (!state->close(true)) {
            return Finished(state->failure);
        }
        return state->wasAbandoned() ? Finished(0) : then();
    };
    if (!worker_) {
        co_return closing();
    }
    auto onWorker = runOn(*worker_, std::move(closing));
    co_return co_await onWorker;
}

} // namespace tavrin::link
