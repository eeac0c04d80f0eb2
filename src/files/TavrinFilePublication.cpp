/*
 * Moves a file to the first free numbered name in a folder and lets the file system decide what is
 * free. publish() offers one candidate after another to move(), and only EEXIST sends it on to the
 * next number.
 */
#include "TavrinFilePublication.h"

#include "files/FileName.h"
#include "files/TavrinFileLibraryError.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrin::files {
namespace {

// lstat does not follow links, so a dangling link also counts as a taken name.
bool exists(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

} // namespace

QString TavrinFilePublication::publish(const QString& source, const QString& name, const QString& folder,
                                       const BeforeMove& beforeMove) {
    if (name != safeFileName(name)) {
        throw FileFailure::system(EINVAL);
    }
    for (int number = 1;; ++number) {
        const QString destination = folder + u'/' + numberedFileName(name, number);
        if (beforeMove) {
            if (exists(destination)) {
                continue;
            }
            beforeMove(destination);
        }
        try {
            move(source, destination);
            return destination;
        } catch (const FileFailure& failure) {
            if (failure.systemCode() != EEXIST) {
                throw;
            }
        }
    }
}

void TavrinFilePublication::move(const QString& source, const QString& destination) {
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(destination);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
        return;
    }
    // Only these two errors lead to the hard link; the rest, EEXIST among them, go straight to the
    // caller.
    if (errno != EINVAL && errno != ENOSYS) {
        throw FileFailure::system(errno);
    }
    // A file system without exclusive rename: a hard link is just as exclusive.
    if (::link(from.constData(), to.constData()) != 0) {
        // link() reports a taken name as EEXIST too, so publish() keeps counting on either route.
        throw FileFailure::system(errno);
    }
    ::unlink(from.constData());
}

} // namespace tavrin::files
