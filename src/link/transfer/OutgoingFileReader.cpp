#include "link/transfer/OutgoingFileReader.h"

#include "link/transfer/FileTransferError.h"
#include "platform/runtime/MainThread.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <coroutine>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace tavrin::link {

namespace {

// Blocks the worker reads ahead of the sender at most: 2 MiB of 64 KiB chunks, so a worker kept off the
// CPU for a few milliseconds by a busy machine does not leave the connection without bytes to send.
constexpr std::size_t kBlocksAhead = 32;

// Resumes the awaiting task on a later turn of the main thread, as an answer from the worker would.
struct NextMainTurn {
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> waiter) const {
        postToMain([waiter] { waiter.resume(); });
    }
    void await_resume() const {}
};

} // namespace

struct OutgoingFileReader::State {
    explicit State(QByteArray blockPrefix) : prefix(std::move(blockPrefix)) {}
    // The last of the reader and its queued work closes what is still open.
    ~State() { closeFile(); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // In front of every block; never changes.
    const QByteArray prefix;
    // The file: touched only on the worker.
    int fd = -1;
    std::int64_t remaining = 0;
    // A read failed part way: the position is no longer where the next bytes begin.
    bool failed = false;

    // The blocks read ahead (each with the prefix), in file order, handed from the worker to the main
    // thread.
    std::mutex aheadMutex;
    std::deque<QByteArray> ahead;

    std::int64_t open(const QString& path, bool allowEmpty);
    QByteArray read(std::int64_t count, SerialExecutor& worker, const std::shared_ptr<State>& self);
    // Reads blocks of `count` bytes until `limit` of them wait.
    void readAhead(std::int64_t count, std::size_t limit);
    QByteArray readFromFile(std::int64_t count);
    void closeFile();
    std::optional<QByteArray> takeAhead(std::int64_t count);
    std::deque<QByteArray> takeAllAhead();
    void close();
};

OutgoingFileReader::OutgoingFileReader(QByteArray blockPrefix)
    : OutgoingFileReader(std::make_shared<SerialExecutor>("outgoing-file"), std::move(blockPrefix)) {}

OutgoingFileReader::OutgoingFileReader(std::shared_ptr<SerialExecutor> worker, QByteArray blockPrefix)
    : state_(std::make_shared<State>(std::move(blockPrefix))), worker_(std::move(worker)) {}

OutgoingFileReader::~OutgoingFileReader() {
    close();
}

// The work is named and copies the parameter: g++ 12 frees a coroutine parameter moved into a lambda
// inside the co_await expression one time too many.
Task<std::int64_t> OutgoingFileReader::open(QString path, bool allowEmpty, std::int64_t readAheadBlock) {
    // The first block is read in the same trip, so the first read of a small file finds it ready.
    auto work = [state = state_, worker = worker_.get(), path, allowEmpty, readAheadBlock] {
        const std::int64_t size = state->open(path, allowEmpty);
        if (readAheadBlock > 0) {
            state->readAhead(readAheadBlock, 1);
            if (state->remaining > 0) {
                worker->post([state, readAheadBlock] { state->readAhead(readAheadBlock, kBlocksAhead); });
            }
        }
        return size;
    };
    const std::int64_t size = co_await runOn(*worker_, std::move(work));
    untaken_ = size;
    co_return size;
}

Task<QByteArray> OutgoingFileReader::read(std::int64_t count) {
    if (std::optional<QByteArray> ready = state_->takeAhead(count)) {
        untaken_ -= count;
        if (untaken_ > 0) {
            worker_->post([state = state_, count] { state->readAhead(count, kBlocksAhead); });
        }
        co_await NextMainTurn{};
        co_return std::move(*ready);
    }
    auto work = [state = state_, worker = worker_.get(), count] {
        return state->read(count, *worker, state);
    };
    QByteArray bytes = co_await runOn(*worker_, std::move(work));
    untaken_ -= count;
    co_return bytes;
}

void OutgoingFileReader::close() {
    // Once every byte is taken the worker has closed the file itself, and nothing waits ahead.
    if (untaken_ != 0) {
        worker_->post([state = state_] { state->close(); });
    }
}

std::int64_t OutgoingFileReader::State::open(const QString& path, bool allowEmpty) {
    close();
    // Non-blocking, so a FIFO in place of the file cannot hang the worker before the type check.
    const int opened =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (opened < 0) {
        throw std::system_error(errno, std::generic_category());
    }
    struct stat info {};
    if (::fstat(opened, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < (allowEmpty ? 0 : 1)) {
        ::close(opened);
        throw FileTransferFailure(FileTransferError::ReadFailed);
    }
    fd = opened;
    remaining = info.st_size;
    if (remaining == 0) {
        closeFile(); // nothing is read from an empty file
    }
    return info.st_size;
}

std::optional<QByteArray> OutgoingFileReader::State::takeAhead(std::int64_t count) {
    const std::lock_guard lock(aheadMutex);
    if (ahead.empty() || ahead.front().size() - prefix.size() != count) {
        return std::nullopt;
    }
    QByteArray block = std::move(ahead.front());
    ahead.pop_front();
    return block;
}

std::deque<QByteArray> OutgoingFileReader::State::takeAllAhead() {
    const std::lock_guard lock(aheadMutex);
    return std::exchange(ahead, {});
}

QByteArray OutgoingFileReader::State::read(std::int64_t count, SerialExecutor& worker,
                                           const std::shared_ptr<State>& self) {
    // Blocks read ahead that the caller did not take as they were (another size) come first.
    std::deque<QByteArray> blocks = takeAllAhead();
    if (count < 0 || (fd < 0 && blocks.empty())) {
        throw FileTransferFailure(FileTransferError::ReadFailed);
    }
    QByteArray bytes = prefix;
    const qsizetype wanted = prefix.size() + count;
    while (bytes.size() < wanted && !blocks.empty()) {
        const QByteArrayView payload = QByteArrayView(blocks.front()).sliced(prefix.size());
        const qsizetype used = std::min<qsizetype>(payload.size(), wanted - bytes.size());
        bytes += payload.first(used);
        if (used < payload.size()) {
            blocks.front() = prefix + payload.sliced(used).toByteArray();
        } else {
            blocks.pop_front();
        }
    }
    if (!blocks.empty()) {
        const std::lock_guard lock(aheadMutex);
        ahead = std::move(blocks);
    }
    if (wanted - bytes.size() > remaining) {
        throw FileTransferFailure(FileTransferError::ReadFailed);
    }
    if (bytes.size() < wanted) {
        bytes += QByteArrayView(readFromFile(wanted - bytes.size())).sliced(prefix.size());
    }
    if (remaining > 0) {
        worker.post([self, count] { self->readAhead(count, kBlocksAhead); });
    }
    return bytes;
}

void OutgoingFileReader::State::readAhead(std::int64_t count, std::size_t limit) {
    while (fd >= 0 && !failed && remaining > 0) {
        {
            const std::lock_guard lock(aheadMutex);
            if (ahead.size() >= limit) {
                return;
            }
        }
        QByteArray block;
        try {
            block = readFromFile(std::min(count, remaining));
        } catch (const FileTransferFailure&) {
            return; // the read that needs these bytes fails
        }
        const std::lock_guard lock(aheadMutex);
        ahead.push_back(std::move(block));
    }
}

QByteArray OutgoingFileReader::State::readFromFile(std::int64_t count) {
    if (fd < 0 || failed || count < 0 || count > remaining) {
        throw FileTransferFailure(FileTransferError::ReadFailed);
    }
    QByteArray bytes(prefix.size() + static_cast<qsizetype>(count), Qt::Uninitialized);
    std::copy(prefix.begin(), prefix.end(), bytes.begin());
    qsizetype filled = prefix.size();
    while (filled < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + filled, static_cast<size_t>(bytes.size() - filled));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            // The file ended early or failed: what was read is not the file that was announced.
            failed = true;
            throw FileTransferFailure(FileTransferError::ReadFailed);
        }
        filled += got;
    }
    remaining -= count;
    if (remaining == 0) {
        closeFile(); // nothing more is read
    }
    return bytes;
}

void OutgoingFileReader::State::closeFile() {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

void OutgoingFileReader::State::close() {
    closeFile();
    remaining = 0;
    failed = false;
    const std::lock_guard lock(aheadMutex);
    ahead.clear();
}

} // namespace tavrin::link
