#include "ScratchFolder.h"

#include "platform/coding/UuidText.h"
#include "platform/runtime/ClaimedFolder.h"

#include <QDir>
#include <QFile>
#include <QUuid>
#include <cerrno>
#include <sys/stat.h>
#include <system_error>

namespace tavrin::photos {

ScratchFolder::ScratchFolder(const QString& temporaryFolder) {
    // A sweep takes a new folder only between its making and its locking, and then a new name is tried.
    constexpr int kAttempts = 3;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const QString path =
            QDir(temporaryFolder).filePath(namePrefix + coding::uuidText(QUuid::createUuid()));
        if (::mkdir(QFile::encodeName(path).constData(), S_IRWXU) != 0) {
            throw std::system_error(errno, std::generic_category(), "cannot create a folder");
        }
        if (FileDescriptor claim = claimFolder(path); claim.valid()) {
            path_ = path;
            lock_ = std::move(claim);
            return;
        }
    }
    throw std::system_error(EAGAIN, std::generic_category(), "cannot create a folder");
}

ScratchFolder::~ScratchFolder() {
    // Before the lock ends, so no sweep is removing it at the same time.
    QDir(path_).removeRecursively();
}

int ScratchFolder::removeAbandoned(const QString& temporaryFolder) {
    return removeUnclaimedFolders(temporaryFolder, namePrefix);
}

} // namespace tavrin::photos
