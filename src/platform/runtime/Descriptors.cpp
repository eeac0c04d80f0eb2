/*
 * Helpers over POSIX calls that compare a path with an open descriptor, write a whole buffer and
 * sync a folder.
 */
#include "Descriptors.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrin {

bool pathNamesDescriptor(const QByteArray& path, int fd) {
    struct stat opened {};
    struct stat named {};
    // Device and inode together identify a file. lstat looks at a link itself, so a symbolic link
    // put at the path does not match its target.
    return ::fstat(fd, &opened) == 0 && ::lstat(path.constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            if (written == 0) {
                errno = EIO; // nothing taken: it would never end
            }
            return false;
        }
        // After a short write only the rest is sent: with 4 of 10 bytes taken, the next call
        // starts at byte 4 with 6 left.
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool syncFolder(const QString& folder) {
    const FileDescriptor fd(
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.valid() && ::fsync(fd.get()) == 0;
}

} // namespace tavrin
