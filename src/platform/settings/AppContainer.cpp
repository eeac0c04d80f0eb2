#include "AppContainer.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace tavrin {
namespace {

// Why `path` cannot be used, from the errno of the call that failed on it.
QString folderProblem(const QString& path, int error) {
    switch (error) {
    case EACCES:
        return QStringLiteral("%1 is not writable").arg(QFileInfo(path).path());
    case EPERM:
        return QStringLiteral("%1 is not owned by you").arg(path);
    case ENOTDIR:
        return QStringLiteral("%1 is not a folder").arg(QFileInfo(path).path());
    default:
        return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
    }
}

} // namespace

std::optional<QString> AppContainer::makePrivateFolder(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    const QString parent = QFileInfo(path).path();
    if (parent != path && !QFileInfo(parent).isDir()) {
        if (auto problem = makePrivateFolder(parent)) {
            return problem;
        }
    }
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        return folderProblem(path, errno);
    }
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0) {
        return folderProblem(path, errno);
    }
    if (S_ISLNK(info.st_mode)) {
        return QStringLiteral("%1 is a symbolic link, not a folder").arg(path);
    }
    if (!S_ISDIR(info.st_mode)) {
        return QStringLiteral("%1 is not a folder").arg(path);
    }
    if ((info.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0) {
        return folderProblem(path, errno);
    }
    return std::nullopt;
}

std::optional<AppContainer> AppContainer::open(const QString& root, QString* problem) {
    AppContainer container(QDir::cleanPath(QDir(root).absolutePath()));
    for (const auto& folder : {container.root(), container.documents(), container.tmp(), container.library(),
                               container.caches(), container.library() + QStringLiteral("/Preferences")}) {
        if (auto why = makePrivateFolder(folder)) {
            if (problem != nullptr) {
                *problem = *why;
            }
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
