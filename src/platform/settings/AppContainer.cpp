#include "AppContainer.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>

namespace tavrin {
namespace {

// Creates `path` and its missing parents with mode 0700, and tightens an existing folder to 0700.
bool makePrivateFolder(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    QString parent = QFileInfo(path).path();
    if (parent != path && !QFileInfo(parent).isDir() && !makePrivateFolder(parent)) {
        return false;
    }
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return false;
    }
    return (info.st_mode & 0777) == 0700 || ::chmod(native.constData(), 0700) == 0;
}

} // namespace

std::optional<AppContainer> AppContainer::open(const QString& root) {
    AppContainer container(QDir::cleanPath(QDir(root).absolutePath()));
    for (const auto& folder : {container.root(), container.documents(), container.tmp(), container.library(),
                               container.caches(), container.library() + QStringLiteral("/Preferences")}) {
        if (!makePrivateFolder(folder)) {
            return std::nullopt;
        }
    }
    return container;
}

QString AppContainer::standardRoot() {
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        base = QDir::homePath() + QStringLiteral("/.local/share");
    }
    return base + QStringLiteral("/tavrin-vask");
}

} // namespace tavrin
