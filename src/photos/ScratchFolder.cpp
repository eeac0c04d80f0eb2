#include "ScratchFolder.h"

#include "platform/coding/UuidText.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUuid>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>

namespace tavrin::photos {
namespace {

FileDescriptor openFolder(const QByteArray& path) {
    return FileDescriptor(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Whether `path` still names the folder open as `folder`: a sweep may have removed it meanwhile.
bool stillNamed(const FileDescriptor& folder, const QByteArray& path) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(folder.get(), &opened) == 0 && ::lstat(path.constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

[[noreturn]] void throwCannotMake(int error) {
    throw std::system_error(error, std::generic_category(), "cannot create a folder");
}

} // namespace

ScratchFolder::ScratchFolder(const QString& temporaryFolder) {
    // A sweep takes a new folder only between its making and its locking, and then a new name is tried.
    constexpr int kAttempts = 3;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const QString path =
            QDir(temporaryFolder).filePath(namePrefix + coding::uuidText(QUuid::createUuid()));
        const QByteArray native = QFile::encodeName(path);
        if (::mkdir(native.constData(), S_IRWXU) != 0) {
            throwCannotMake(errno);
        }
        FileDescriptor folder = openFolder(native);
        if (!folder.valid()) {
            ::rmdir(native.constData());
            continue;
        }
        if (::flock(folder.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) {
                continue; // a sweep holds it and removes it
            }
            path_ = path; // no locks here: nothing sweeps it either
            return;
        }
        if (stillNamed(folder, native)) {
            path_ = path;
            lock_ = std::move(folder);
            return;
        }
    }
    throwCannotMake(EAGAIN);
}

ScratchFolder::~ScratchFolder() {
    // Before the lock ends, so no sweep is removing it at the same time.
    QDir(path_).removeRecursively();
}

int ScratchFolder::removeAbandoned(const QString& temporaryFolder) {
    static const QRegularExpression scratchName(QStringLiteral("^") + namePrefix +
                                                QStringLiteral("[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$"));
    const QStringList names =
        QDir(temporaryFolder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    int removed = 0;
    for (const QString& name : names) {
        if (!scratchName.match(name).hasMatch()) {
            continue;
        }
        const QString path = temporaryFolder + u'/' + name;
        const FileDescriptor folder = openFolder(QFile::encodeName(path));
        if (folder.valid() && ::flock(folder.get(), LOCK_EX | LOCK_NB) == 0 &&
            QDir(path).removeRecursively()) {
            ++removed;
        }
    }
    return removed;
}

} // namespace tavrin::photos
