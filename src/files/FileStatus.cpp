/*
 * Reads one item's metadata with a single statx call and turns it into a FileStatus. read() and
 * tryRead() share both steps and differ only on failure: one throws the errno, the other returns
 * nothing. A size or date that statx does not mark as filled stays empty instead of passing for
 * zero.
 */
#include "FileStatus.h"

#include "files/FileSystem.h"
#include "files/TavrinFileLibraryError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace tavrin::files {
namespace {

// `mask` is the one STATX_ bit that vouches for `time`. Without STATX_BTIME, for example,
// `created` is empty rather than a date in 1970.
std::optional<FileDate> dateOf(const struct statx& info, unsigned mask, const struct statx_timestamp& time) {
    if ((info.stx_mask & mask) == 0) {
        return std::nullopt;
    }
    return FileDate::fromUnix(time.tv_sec, time.tv_nsec);
}

// Returns 0 or the errno. A link whose target is gone still has a status, since the link itself is
// read.
int statPath(const QString& path, struct statx& info) {
    const QByteArray native = nativeFileName(path);
    const unsigned wanted = STATX_TYPE | STATX_SIZE | STATX_INO | STATX_BTIME | STATX_MTIME | STATX_CTIME;
    return ::statx(AT_FDCWD, native.constData(), AT_SYMLINK_NOFOLLOW, wanted, &info) == 0 ? 0 : errno;
}

FileStatus statusOf(const struct statx& info) {
    FileStatus status;
    // At most one of the three becomes true; for a socket or a pipe all stay false.
    if (info.stx_mask & STATX_TYPE) {
        status.isRegular = S_ISREG(info.stx_mode);
        status.isDirectory = S_ISDIR(info.stx_mode);
        status.isSymbolicLink = S_ISLNK(info.stx_mode);
    }
    if (info.stx_mask & STATX_SIZE) {
        status.size = static_cast<qint64>(info.stx_size);
    }
    status.created = dateOf(info, STATX_BTIME, info.stx_btime);
    status.modified = dateOf(info, STATX_MTIME, info.stx_mtime);
    status.statusChanged = dateOf(info, STATX_CTIME, info.stx_ctime);
    status.device = makedev(info.stx_dev_major, info.stx_dev_minor);
    status.inode = info.stx_ino;
    return status;
}

} // namespace

FileStatus FileStatus::read(const QString& path) {
    struct statx info {};
    if (const int error = statPath(path, info); error != 0) {
        throw FileFailure::system(error);
    }
    return statusOf(info);
}

std::optional<FileStatus> FileStatus::tryRead(const QString& path) {
    struct statx info {};
    if (statPath(path, info) != 0) {
        return std::nullopt;
    }
    return statusOf(info);
}

} // namespace tavrin::files
