/*
 * Reads one line from standard input or from a file whose type and mode are checked between
 * opening and reading. Problems return through failure() with a text and no code; success returns
 * the line, which may be empty. The descriptor is closed by hand until QFile takes it over.
 */
#include "CodeFile.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrin::session {
namespace {

constexpr qint64 kMaxLine = 256;

CodeFileRead failure(QString problem) {
    return {std::nullopt, std::move(problem)};
}

QString firstLine(QFile& file) {
    // Reads at most kMaxLine bytes, so a longer line is cut, not refused.
    const QByteArray line = file.readLine(kMaxLine);
    return QString::fromUtf8(line).trimmed();
}

} // namespace

CodeFileRead readCodeFile(const QString& path) {
    QFile file;
    if (path == QLatin1String("-")) {
        if (!file.open(stdin, QIODevice::ReadOnly)) {
            return failure(QStringLiteral("cannot read the code from standard input"));
        }
        return {firstLine(file), {}};
    }
    // Checked on the open descriptor, so the file read is the file checked.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        return failure(errno == ENOENT ? QStringLiteral("the code file %1 does not exist").arg(path)
                                       : QStringLiteral("cannot read the code file %1: %2")
                                             .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        return failure(QStringLiteral("the code file %1 is not a regular file").arg(path));
    }
    // The mask keeps the group and other bits: mode 0640 leaves 040 and is refused, 0600 leaves 0
    // and passes.
    if ((info.st_mode & 077) != 0) {
        ::close(descriptor);
        // The first arg fills both places of %1; the mode is then written as four octal digits,
        // such as 0640.
        return failure(QStringLiteral("the code file %1 can be read or changed by other users (mode %2); make it "
                                      "private with: chmod 600 %1")
                           .arg(path)
                           .arg(info.st_mode & 0777, 4, 8, QLatin1Char('0')));
    }
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return failure(QStringLiteral("cannot read the code file %1").arg(path));
    }
    return {firstLine(file), {}};
}

} // namespace tavrin::session
