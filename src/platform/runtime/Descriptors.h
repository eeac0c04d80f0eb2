#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <unistd.h>
#include <utility>

namespace tavrin {

// Owns one file descriptor and closes it.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    bool valid() const { return fd_ >= 0; }
    int get() const { return fd_; }

private:
    int fd_;
};

// Whether `path` (native encoding; its last part not followed) still names the file or folder open as
// `fd`: not once it was removed, or moved, or another took its name.
bool pathNamesDescriptor(const QByteArray& path, int fd);

// Writes all `size` bytes to `fd`, again after interruptions and short writes. On failure errno says why.
bool writeAll(int fd, const char* data, std::size_t size);

// Flushes the folder's entries to disk, so that names just made or renamed in it survive a power cut.
// False when the folder cannot be opened or synced.
bool syncFolder(const QString& folder);

} // namespace tavrin
