#pragma once

#include "platform/runtime/Async.h"
#include "platform/runtime/SerialExecutor.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace tavrin::link {

// Owns the read handle of the file being sent and reads it on a worker, never on the main thread.
// Awaited from the main thread; each call resumes there on a later turn.
//
// After each read the worker reads a few more blocks of the same size ahead, so the sender's next read
// usually finds its bytes ready and needs no trip to the worker.
//
// Every block comes with `blockPrefix` in front of the file's bytes, read into place, so a sender that
// frames each block (a type byte, say) sends it as it is instead of copying it into a frame.
class OutgoingFileReader {
public:
    // With a worker of its own.
    explicit OutgoingFileReader(QByteArray blockPrefix = {});
    // On `worker`, which readers one after another may share (a link sends one file at a time), so a
    // send does not start a thread of its own. Work still queued when the reader goes keeps its state.
    explicit OutgoingFileReader(std::shared_ptr<SerialExecutor> worker, QByteArray blockPrefix = {});
    OutgoingFileReader(const OutgoingFileReader&) = delete;
    OutgoingFileReader& operator=(const OutgoingFileReader&) = delete;
    ~OutgoingFileReader();

    // Opens a regular file and returns its size. FileTransferFailure(ReadFailed) for anything but a
    // regular file, and for an empty one unless `allowEmpty`; std::system_error when it cannot be opened.
    // With `readAheadBlock`, blocks of that size are read ahead from the start at once (for a sender with
    // nothing to do between opening and reading).
    Task<std::int64_t> open(QString path, bool allowEmpty, std::int64_t readAheadBlock = 0);
    // The block prefix, then the next `count` bytes (at most what is left of the size open() returned).
    // A file that shrank, failed or was never opened cannot give them: FileTransferFailure(ReadFailed),
    // never fewer bytes.
    // One read at a time: each is awaited before the next.
    Task<QByteArray> read(std::int64_t count);
    // Closes the handle once the work before it is done; no need to await it.
    void close();

private:
    struct State;

    std::shared_ptr<State> state_;
    std::shared_ptr<SerialExecutor> worker_;
    // Main thread: bytes of the open file not yet given out by read(); -1 before open() ends.
    std::int64_t untaken_ = -1;
};

} // namespace tavrin::link
