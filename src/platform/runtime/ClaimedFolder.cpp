/*
 * Marks folders as in use by an flock on an open descriptor, and removes matching ones whose lock
 * is free. Claiming and sweeping try for the same exclusive lock without waiting, so only one of
 * them can hold a folder at a time.
 */
#include "ClaimedFolder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

namespace tavrin {
namespace {

// O_CLOEXEC keeps the descriptor, and the lock with it, from passing to programs this process
// starts.
FileDescriptor openFolder(const QString& path) {
    return FileDescriptor(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

} // namespace

FileDescriptor claimFolder(const QString& path) {
    FileDescriptor folder = openFolder(path);
    // The name is checked after locking, because a sweep may remove the folder between the open
    // and the lock.
    if (!folder.valid() || (::flock(folder.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) ||
        !pathNamesDescriptor(QFile::encodeName(path), folder.get())) {
        return FileDescriptor();
    }
    return folder;
}

int removeUnclaimedFolders(const QString& parent, const QString& prefix) {
    const QRegularExpression claimedName(QStringLiteral("^") + QRegularExpression::escape(prefix) +
                                         QStringLiteral("[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$"));
    const QStringList names =
        QDir(parent).entryList(QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    int removed = 0;
    for (const QString& name : names) {
        if (!claimedName.match(name).hasMatch()) {
            continue;
        }
        const QString path = parent + u'/' + name;
        const FileDescriptor folder = openFolder(path);
        // The descriptor stays open through the removal, so the lock is held until the folder is
        // gone.
        if (folder.valid() && ::flock(folder.get(), LOCK_EX | LOCK_NB) == 0 &&
            QDir(path).removeRecursively()) {
            ++removed;
        }
    }
    return removed;
}

} // namespace tavrin
