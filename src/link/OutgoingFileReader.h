#pragma once

#include "platform/runtime/Async.h"
#include "platform/runtime/SerialExecutor.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace tavrin::link {

// Owns the read handle of the file being sent and reads it on its own worker, never on the main thread.
// Awaited from the main thread; each call resumes there. Destruction waits for reads already started.
class OutgoingFileReader {
public:
    OutgoingFileReader();
    OutgoingFileReader(const OutgoingFileReader&) = delete;
    OutgoingFileReader& operator=(const OutgoingFileReader&) = delete;
    ~OutgoingFileReader();

    // Opens a regular file and returns its size. FileTransferFailure(ReadFailed) for anything but a
    // regular file, and for an empty one unless `allowEmpty`; std::system_error when it cannot be opened.
    Task<std::int64_t> open(QString path, bool allowEmpty);
    // The next `count` bytes (at most what is left of the size open() returned). A file that shrank,
    // failed or was never opened cannot give them: FileTransferFailure(ReadFailed), never fewer bytes.
    Task<QByteArray> read(std::int64_t count);
    // Closes the handle once the work before it is done; no need to await it.
    void close();

private:
    // Touched only on the worker.
    struct File {
        int fd = -1;
        std::int64_t remaining = 0;
    };

    static std::int64_t openOnWorker(File& file, const QString& path, bool allowEmpty);
    static QByteArray readOnWorker(File& file, std::int64_t count);
    static void closeOnWorker(File& file);

    File file_;
    // Last, so it is joined before the state its work touches goes away.
    SerialExecutor executor_;
};

} // namespace tavrin::link
