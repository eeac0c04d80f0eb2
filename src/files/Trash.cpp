#include "Trash.h"

#include "files/FileStatus.h"
#include "files/FileSystem.h"
#include "files/TavrinFileLibraryError.h"
#include "platform/runtime/Descriptors.h"

#include <QDateTime>
#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tavrin::files {
namespace {

// Moves the file at `path` (as the system names it) into the trash folder `trash` the way the desktop's
// file managers lay it out: an info file (its path and deletion date) first, made under a free name in
// "info", then the file renamed into "files" under that name, so a file manager can put it back.
void moveToHomeTrash(const QByteArray& path, const QByteArray& trash) {
    const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
    const QByteArray info = "[Trash Info]\nPath=" + path.toPercentEncoding("/") + "\nDeletionDate=" +
                            QDateTime::currentDateTime().toString(Qt::ISODate).left(19).toLatin1() + "\n";
    for (int number = 1;; ++number) {
        const QByteArray kept = number == 1 ? name : name + '.' + QByteArray::number(number);
        const QByteArray infoPath = trash + "/info/" + kept + ".trashinfo";
        const int fd = ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) {
            continue;
        }
        if (fd < 0) {
            throw FileFailure::system(errno);
        }
        const bool written = writeAll(fd, info.constData(), std::size_t(info.size()));
        const int writeError = errno;
        ::close(fd);
        if (!written) {
            ::unlink(infoPath.constData());
            throw FileFailure::system(writeError);
        }
        if (::rename(path.constData(), (trash + "/files/" + kept).constData()) != 0) {
            const int renameError = errno;
            ::unlink(infoPath.constData());
            throw FileFailure::system(renameError);
        }
        return;
    }
}

} // namespace

void FreedesktopTrash::moveToTrash(const QString& path) {
    // Qt does not create a missing data folder for the home trash, and then moves the file into a
    // "files" folder below the working directory instead: have the trash there first.
    const QString homeTrash =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
    makeFolders(homeTrash + QStringLiteral("/files"), 0700);
    makeFolders(homeTrash + QStringLiteral("/info"), 0700);

    // Qt names files in UTF-8 and cannot name one whose name holds other bytes.
    if (nativeFileName(path) != QFile::encodeName(path)) {
        moveToHomeTrash(nativeFileName(path), nativeFileName(homeTrash));
        return;
    }
    QFile file(path);
    if (file.moveToTrash()) {
        return;
    }
    // Qt reports a vanished file as an unknown error.
    if (!FileStatus::tryRead(path)) {
        throw FileFailure::system(ENOENT);
    }
    throw FileFailure::system(file.errorString());
}

} // namespace tavrin::files
