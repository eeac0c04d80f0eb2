#include "Trash.h"

#include "files/FileStatus.h"
#include "files/FileSystem.h"
#include "files/TavrinFileLibraryError.h"

#include <QFile>
#include <QStandardPaths>
#include <cerrno>

namespace tavrin::files {

void FreedesktopTrash::moveToTrash(const QString& path) {
    // Qt does not create a missing data folder for the home trash, and then moves the file into a
    // "files" folder below the working directory instead: have the trash there first.
    const QString homeTrash =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
    makeFolders(homeTrash + QStringLiteral("/files"), 0700);
    makeFolders(homeTrash + QStringLiteral("/info"), 0700);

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
