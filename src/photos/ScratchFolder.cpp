#include "ScratchFolder.h"

#include "platform/coding/UuidText.h"

#include <QDir>
#include <QFile>
#include <QUuid>
#include <cerrno>
#include <sys/stat.h>
#include <system_error>

namespace tavrin::photos {

ScratchFolder::ScratchFolder(const QString& temporaryFolder)
    : path_(QDir(temporaryFolder).filePath(coding::uuidText(QUuid::createUuid()))) {
    if (::mkdir(QFile::encodeName(path_).constData(), S_IRWXU) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot create a folder");
    }
}

ScratchFolder::~ScratchFolder() {
    QDir(path_).removeRecursively();
}

} // namespace tavrin::photos
