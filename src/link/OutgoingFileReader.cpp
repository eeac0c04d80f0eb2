#include "OutgoingFileReader.h"

#include "link/FileTransferError.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tavrin::link {

OutgoingFileReader::OutgoingFileReader() : executor_("outgoing-file") {}

OutgoingFileReader::~OutgoingFileReader() {
    close();
}

// The work is named and copies the parameter: g++ 12 frees a coroutine parameter moved into a lambda
// inside the co_await expression one time too many.
Task<std::int64_t> OutgoingFileReader::open(QString path, bool allowEmpty) {
    auto work = [this, path, allowEmpty] { return openOnWorker(file_, path, allowEmpty); };
    co_return co_await runOn(executor_, std::move(work));
}

Task<QByteArray> OutgoingFileReader::read(std::int64_t count) {
    auto work = [this, count] { return readOnWorker(file_, count); };
    co_return co_await runOn(executor_, std::move(work));
}

void OutgoingFileReader::close() {
    executor_.post([this] { closeOnWorker(file_); });
}

std::int64_t OutgoingFileReader::openOnWorker(File& file, const QString& path, bool allowEmpty) {
    closeOnWorker(file);
    // Non-blocking, so a FIFO in place of the file cannot hang the worker before the type check.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        throw std::system_error(errno, std::generic_category());
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < (allowEmpty ? 0 : 1)) {
        ::close(fd);
        throw FileTransferFailure(FileTransferError::ReadFailed);
    }
    file.fd = fd;
    file.remaining = info.st_size;
    return info.st_size;
}

QByteArray OutgoingFileReader::readOnWorker(File& file, std::int64_t count) {
    if (file.fd < 0 || count < 0 || count > file.remaining) {
        throw FileTransferFailure(FileTransferError::ReadFailed);
    }
    QByteArray bytes(static_cast<qsizetype>(count), Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got =
            ::read(file.fd, bytes.data() + filled, static_cast<size_t>(bytes.size() - filled));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            // The file ended early or failed: what was read is not the file that was announced.
            throw FileTransferFailure(FileTransferError::ReadFailed);
        }
        filled += got;
    }
    file.remaining -= count;
    return bytes;
}

void OutgoingFileReader::closeOnWorker(File& file) {
    if (file.fd >= 0) {
        ::close(file.fd);
        file.fd = -1;
    }
    file.remaining = 0;
}

} // namespace tavrin::link
