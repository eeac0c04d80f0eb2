#include "HeadlessGui.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>
#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrin::tools {
namespace {

// The folder when it is, or could be made, a folder of this user's alone; a folder that is someone
// else's, or open to others, is not taken (Qt then warns, rightly).
bool isPrivateFolder(const QByteArray& path) {
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat status {};
    return ::lstat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() &&
           (status.st_mode & 0077) == 0;
}

} // namespace

void prepareHeadlessGui() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        return;
    }
    const passwd* user = ::getpwuid(::geteuid());
    const QByteArray name = user != nullptr ? QByteArray(user->pw_name) : QByteArray::number(::geteuid());
    const QByteArray folder = QFile::encodeName(QDir::tempPath()) + "/runtime-" + name;
    if (isPrivateFolder(folder)) {
        qputenv("XDG_RUNTIME_DIR", folder);
    }
}

} // namespace tavrin::tools
