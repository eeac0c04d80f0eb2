/*
 * Wraps the system's file calls so that names keep their bytes and errors surface as FileFailure.
 * nativeFileName and fileNameFromNative are each other's reverse, so a name that is not UTF-8 can
 * be listed and then opened again. Reading a file or a folder tells absence apart from failure:
 * the first gives nothing, the second throws. errno is taken before another call can overwrite it.
 */
#include "FileSystem.h"

#include "files/TavrinFileLibraryError.h"
#include "platform/runtime/Descriptors.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tavrin::files {
namespace {

std::filesystem::path nativePath(const QString& path) {
    return std::filesystem::path(nativeFileName(path).toStdString());
}

QString fromNative(const std::filesystem::path& path) {
    return fileNameFromNative(QByteArray::fromStdString(path.native()));
}

// The length of the well-formed UTF-8 sequence at the start of `bytes`, 0 when there is none.
qsizetype utf8SequenceAt(QByteArrayView bytes) {
    // Unsigned, because a plain char can be negative and would then pass for ASCII. `bytes` must
    // not be empty: the lead is read without a size check.
    const auto byte = [&bytes](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    // The second byte's range depends on the lead: no overlong forms, no surrogates, nothing past U+10FFFF.
    qsizetype length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // C0 and C1 could only start overlong forms, so two-byte leads begin at C2. ED A0 80 would be
    // the surrogate U+D800: for the lead ED `high` is 9F, so A0 is refused and the result is 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The size is tested first, so a sequence cut off at the end of `bytes` is refused without
    // reading past it.
    if (bytes.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (qsizetype i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

void throwErrno() {
    throw FileFailure::system(errno);
}

// ENOTDIR means that a parent in the path is not a folder; nothing can exist below it, so this
// counts as absent too.
bool isMissing(int error) {
    return error == ENOENT || error == ENOTDIR;
}

// Closes the descriptor it holds when it goes, unless the owner closed it first.
class Descriptor {
public:
    // Takes the negative result of a failed open as well; the caller tests get(), and the
    // destructor then closes nothing.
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
        // Cleared even after a failed close: Linux has freed the number by then, and closing it
        // again could hit a file another thread has just opened.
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

QByteArray nativeFileName(const QString& path) {
    QByteArray bytes;
    bytes.reserve(path.size());
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t unit = path[i].unicode();
        // Tested before the raw-byte range, because a low surrogate from U+DC80 to U+DCFF stands
        // for a byte only when no high surrogate comes before it.
        const bool paired = QChar::isHighSurrogate(unit) && i + 1 < path.size() && path[i + 1].isLowSurrogate();
        if (paired) {
            bytes += QStringView(path).sliced(i, 2).toUtf8();
            ++i;
        } else if (unit >= 0xDC80 && unit <= 0xDCFF) {
            // U+DCE9 minus 0xDC00 gives back the byte E9.
            bytes += static_cast<char>(unit - 0xDC00);
        } else if (QChar::isSurrogate(unit)) {
            bytes += "\xEF\xBF\xBD";
        } else {
            bytes += QStringView(path).sliced(i, 1).toUtf8();
        }
    }
    return bytes;
}

QString fileNameFromNative(QByteArrayView bytes) {
    QString name;
    name.reserve(bytes.size());
    qsizetype start = 0; // of the well-formed run not added yet
    qsizetype i = 0;
    while (i < bytes.size()) {
        // Well-formed sequences are only stepped over, then decoded together as one run when a bad
        // byte or the end comes. For 61 E9 62, "a" is added, E9 becomes U+DCE9, `start` moves to
        // 2, and "b" is added after the loop.
        if (const qsizetype length = utf8SequenceAt(bytes.sliced(i))) {
            i += length;
            continue;
        }
        name += QString::fromUtf8(bytes.sliced(start, i - start));
        name += QChar(char16_t(0xDC00 + static_cast<unsigned char>(bytes[i])));
        start = ++i;
    }
    name += QString::fromUtf8(bytes.sliced(start));
    return name;
}

QString resolvedPath(const QString& path) {
    // ".." is removed as text before links are resolved, so "link/.." is the folder holding the
    // link, not the parent of its target.
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    std::error_code error;
    const auto resolved = std::filesystem::weakly_canonical(nativePath(absolute), error);
    // An error, such as a loop of links, is not reported: the caller gets the absolute path with
    // its links unresolved.
    if (error) {
        return absolute;
    }
    return QDir::cleanPath(fromNative(resolved));
}

void makeFolders(const QString& path, mode_t mode) {
    const QString clean = QDir::cleanPath(path);
    const QString parent = QFileInfo(clean).path();
    // The root is its own parent, which ends the recursion there.
    if (parent != clean && !QFileInfo(parent).isDir()) {
        makeFolders(parent, mode);
    }
    if (::mkdir(nativeFileName(clean).constData(), mode) == 0) {
        return;
    }
    const int error = errno;
    // A folder that another program made in the meantime is accepted; anything else in its place
    // is reported as ENOTDIR, which says more than EEXIST.
    if (error != EEXIST || !QFileInfo(clean).isDir()) {
        throw FileFailure::system(error == EEXIST ? ENOTDIR : error);
    }
}

void removeTree(const QString& path) {
    std::error_code ignored;
    std::filesystem::remove_all(nativePath(path), ignored);
}

std::optional<QByteArray> readFileIfPresent(const QString& path) {
    const Descriptor file(::open(nativeFileName(path).constData(), O_RDONLY | O_CLOEXEC));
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
    // In the same folder, since a rename cannot cross file systems. For /d/list the template is
    // /d/.list.XXXXXX; mkostemp writes the real name over the X's in `temporary`, which the rename
    // and the unlink then use.
    QByteArray temporary =
        nativeFileName(target.path() + QStringLiteral("/.") + target.fileName()) + ".XXXXXX";
    Descriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.get() < 0) {
        throwErrno();
    }
    int error = writeDurably(file.get(), bytes);
    // Closed in either case, but a close error counts only if nothing failed before, so the first
    // error is the one thrown.
    if (const int closeError = file.close(); error == 0) {
        error = closeError;
    }
    // Only after the content is synced: renamed earlier, the name could lead to an empty or
    // partial file after a power cut.
    if (error == 0 && ::rename(temporary.constData(), nativeFileName(path).constData()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temporary.constData());
        throw FileFailure::system(error);
    }
    // The new name too, or a power cut could bring back the old file after the caller went on.
    errno = 0;
    // A failure here comes after the rename, so readers already see the new content. EIO stands in
    // when errno was left at 0, so the exception does not carry "no error".
    if (!syncFolder(target.path())) {
        throw FileFailure::system(errno != 0 ? errno : EIO);
    }
}

std::optional<QStringList> folderNames(const QString& path) {
    DIR* folder = ::opendir(nativeFileName(path).constData());
    if (!folder) {
        if (isMissing(errno)) {
            return std::nullopt;
        }
        throwErrno();
    }
    QStringList names;
    // readdir returns null both at the end and on failure, and only errno tells them apart; hence
    // it is cleared before each call.
    errno = 0;
    while (const dirent* entry = ::readdir(folder)) {
        const QByteArrayView name(entry->d_name);
        if (name != "." && name != "..") {
            names.append(fileNameFromNative(entry->d_name));
        }
        errno = 0;
    }
    // Kept before closedir, which may change errno.
    const int error = errno;
    ::closedir(folder);
    if (error != 0) {
        throw FileFailure::system(error);
    }
    return names;
}

void copyFile(const QString& from, const QString& to) {
    std::error_code error;
    // With no option set, an existing target is an error instead of being overwritten.
    std::filesystem::copy_file(nativePath(from), nativePath(to), std::filesystem::copy_options::none, error);
    if (error) {
        throw FileFailure::system(error.value());
    }
}

std::optional<FileDescriptor> lockFile(const QString& path, const LockWait& wait) {
    // Short enough that a program told to stop is not held up by it.
    constexpr auto kRetryInterval = std::chrono::milliseconds(20);
    FileDescriptor file(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!file.valid()) {
        throwErrno();
    }
    const auto giveUpAt = std::chrono::steady_clock::now() + wait.bound;
    // Tries without blocking, because a blocking flock could heed neither the bound nor the stop
    // flag. The lock is tried before either is looked at, so a free lock is taken even with a
    // bound of zero or with stop already set.
    while (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK) {
            throwErrno();
        }
        if ((wait.stop != nullptr && wait.stop->load()) || std::chrono::steady_clock::now() >= giveUpAt) {
            // Giving up is no error: `file` closes here, and the lock file stays on disk.
            return std::nullopt;
        }
        std::this_thread::sleep_for(kRetryInterval);
    }
    return file;
}

} // namespace tavrin::files
