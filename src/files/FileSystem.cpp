#include "FileSystem.h"

#include "files/TavrinFileLibraryError.h"
#include "platform/runtime/Descriptors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrin::files {
namespace {

std::filesystem::path nativePath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString fromNative(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

void throwErrno() {
    throw FileFailure::system(errno);
}

bool isMissing(int error) {
    return error == ENOENT || error == ENOTDIR;
}

// Closes the descriptor it holds when it goes, unless the owner closed it first.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    int get() const { return fd_; }
    // Returns the errno of a failed close, 0 on success.
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

// 0 or the errno of the first failure.
int writeDurably(int fd, const QByteArray& bytes) {
    if (!writeAll(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()))) {
        return errno;
    }
    return ::fsync(fd) == 0 ? 0 : errno;
}

} // namespace

QString resolvedPath(const QString& path) {
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    std::error_code error;
    const auto resolved = std::filesystem::weakly_canonical(nativePath(absolute), error);
    if (error) {
        return absolute;
    }
    return QDir::cleanPath(fromNative(resolved));
}

void makeFolders(const QString& path, mode_t mode) {
    const QString clean = QDir::cleanPath(path);
    const QString parent = QFileInfo(clean).path();
    if (parent != clean && !QFileInfo(parent).isDir()) {
        makeFolders(parent, mode);
    }
    if (::mkdir(QFile::encodeName(clean).constData(), mode) == 0) {
        return;
    }
    const int error = errno;
    if (error != EEXIST || !QFileInfo(clean).isDir()) {
        throw FileFailure::system(error == EEXIST ? ENOTDIR : error);
    }
}

void removeTree(const QString& path) {
    std::error_code ignored;
    std::filesystem::remove_all(nativePath(path), ignored);
}

std::optional<QByteArray> readFileIfPresent(const QString& path) {
    const Descriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        if (isMissing(errno)) {
            return std::nullopt;
        }
        throwErrno();
    }
    QByteArray bytes;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwErrno();
        }
        if (count == 0) {
            return bytes;
        }
        bytes.append(buffer, count);
    }
}

void writeFileAtomically(const QString& path, const QByteArray& bytes) {
    const QFileInfo target(path);
    QByteArray temporary =
        QFile::encodeName(target.path() + QStringLiteral("/.") + target.fileName()) + ".XXXXXX";
    Descriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.get() < 0) {
        throwErrno();
    }
    int error = writeDurably(file.get(), bytes);
    if (const int closeError = file.close(); error == 0) {
        error = closeError;
    }
    if (error == 0 && ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temporary.constData());
        throw FileFailure::system(error);
    }
    // The new name too, or a power cut could bring back the old file after the caller went on.
    errno = 0;
    if (!syncFolder(target.path())) {
        throw FileFailure::system(errno != 0 ? errno : EIO);
    }
}

std::optional<QStringList> folderNames(const QString& path) {
    DIR* folder = ::opendir(QFile::encodeName(path).constData());
    if (!folder) {
        if (isMissing(errno)) {
            return std::nullopt;
        }
        throwErrno();
    }
    QStringList names;
    errno = 0;
    while (const dirent* entry = ::readdir(folder)) {
        const QByteArrayView name(entry->d_name);
        if (name != "." && name != "..") {
            names.append(QFile::decodeName(entry->d_name));
        }
        errno = 0;
    }
    const int error = errno;
    ::closedir(folder);
    if (error != 0) {
        throw FileFailure::system(error);
    }
    return names;
}

void copyFile(const QString& from, const QString& to) {
    std::error_code error;
    std::filesystem::copy_file(nativePath(from), nativePath(to), std::filesystem::copy_options::none, error);
    if (error) {
        throw FileFailure::system(error.value());
    }
}

FileDescriptor lockFile(const QString& path) {
    FileDescriptor file(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!file.valid()) {
        throwErrno();
    }
    while (::flock(file.get(), LOCK_EX) != 0) {
        if (errno != EINTR) {
            throwErrno();
        }
    }
    return file;
}

} // namespace tavrin::files
