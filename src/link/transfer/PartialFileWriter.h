#pragma once

#include "platform/runtime/Async.h"
#include "platform/runtime/SerialExecutor.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace tavrin::link {

// Writes a reception's partial file in order: on a worker, so the main thread does not wait on the disk
// for a large file, or at once on the calling thread, which saves the trips for a small one. Finishing
// syncs the file to the disk before closing it, on the worker, so a receipt never promises bytes a power
// cut could still take. A failed write ends the writing: later bytes are dropped and finish() reports the
// failure. Called on the main thread.
class PartialFileWriter {
public:
    // While this many bytes wait to be written, the receiver should stop taking more from the network.
    static constexpr std::size_t kBacklogLimit = 4 * 1024 * 1024;

    enum class Writes { OnWorker, AtOnce };

    // Takes `fd`, open for writing. The worker may be shared with other writers; its work runs in order.
    // Without one, every call does its work before it returns.
    PartialFileWriter(int fd, std::shared_ptr<SerialExecutor> worker, Writes writes = Writes::OnWorker);
    PartialFileWriter(const PartialFileWriter&) = delete;
    PartialFileWriter& operator=(const PartialFileWriter&) = delete;
    // Without finish(), the bytes still waiting are dropped and the file is closed (on the worker).
    ~PartialFileWriter();

    void write(QByteArray bytes) { write(bytes, bytes.size()); }
    // The first `length` bytes of `bytes`.
    void write(QByteArray bytes, qsizetype length);
    bool hasRoom() const;
    // Runs `resume` on a later turn of the main thread once the backlog is under the limit (at once
    // when it already is). One waiter at a time; a new one replaces the old.
    void whenRoom(std::function<void()> resume);
    // Syncs and closes the file after every write; true when each write, the sync and the close
    // succeeded. Only once, this or finishThen().
    Task<bool> finish();
    // Once finishing failed: the errno of the first write, sync or close that failed; 0 while none did
    // (and when the writing was abandoned).
    int failure() const;
    // What finishing came to: the finished file's path, or the errno of what failed (0 when the writing
    // was abandoned or finished before).
    using Finished = std::variant<QString, int>;
    // finish(), then `then` on the same trip to the worker when it succeeded and the writer was not
    // abandoned meanwhile (placing the finished file there saves a trip back and forth): what `then`
    // returned, or why it did not run.
    Task<Finished> finishThen(std::function<Finished()> then);
    // The reception ended: bytes still waiting are dropped and a finishThen() not yet at `then` fails.
    void abandon();

private:
    struct State;

    std::shared_ptr<State> state_;
    std::shared_ptr<SerialExecutor> worker_;
    Writes writes_;
    bool finished_ = false;
};

} // namespace tavrin::link
