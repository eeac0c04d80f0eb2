#include "link/transfer/TavrinFilePublication.h"

#include "link/protocol/TextClusters.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tavrin::link {
namespace {

// So the new name survives a power cut, not only the file's bytes. Best effort: some file systems cannot
// sync a folder, and the file is in place either way.
void syncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// An extension this long leaves no room for a base; it is then kept as part of the base.
constexpr qsizetype kMaxTailBytes = TavrinFilePublication::kMaxNameBytes / 2;

bool isVisibleComponent(const QString& name) {
    return !name.isEmpty() && !name.startsWith(u'.') && !name.contains(u'/') && !name.contains(QChar(u'\0'));
}

// What follows the last "." when that dot is neither the first nor the last character.
QString pathExtension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || dot == name.size() - 1) {
        return {};
    }
    return name.mid(dot + 1);
}

bool exists(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

[[noreturn]] void throwErrno(int code) {
    throw std::system_error(code, std::generic_category());
}

} // namespace

QString TavrinFilePublication::candidateName(const QString& name, qint64 number) {
    const QString counter = number > 1 ? QStringLiteral(" (%1)").arg(number) : QString();
    const QString extension = pathExtension(name);
    QString base = extension.isEmpty() ? name : name.left(name.size() - extension.size() - 1);
    QString tail = extension.isEmpty() ? counter : counter + u'.' + extension;
    if (utf8Length(tail) >= kMaxTailBytes) {
        base = name;
        tail = counter;
    }
    return prefixWithinUtf8Bytes(base, kMaxNameBytes - utf8Length(tail)) + tail;
}

QString TavrinFilePublication::publish(const QString& source, const QString& name, const QString& folder,
                                       const BeforeMove& beforeMove, const CancellationToken& token) {
    if (!isVisibleComponent(name)) {
        throwErrno(EINVAL);
    }
    for (qint64 number = 1;; ++number) {
        const QString candidate = candidateName(name, number);
        // A first character too long for any name would leave only the tail, such as ".jpg".
        if (!isVisibleComponent(candidate)) {
            throwErrno(ENAMETOOLONG);
        }
        const QString destination = folder + u'/' + candidate;
        if (beforeMove) {
            if (exists(destination)) {
                continue;
            }
            beforeMove(destination);
            token.checkCancellation();
        }
        try {
            move(source, destination);
            syncFolder(folder);
            return destination;
        } catch (const std::system_error& failure) {
            if (failure.code() != std::errc::file_exists) {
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
    if (errno != EINVAL && errno != ENOSYS) {
        throwErrno(errno);
    }
    moveByLink(source, destination);
}

void TavrinFilePublication::moveByLink(const QString& source, const QString& destination) {
    const QByteArray from = QFile::encodeName(source);
    if (::link(from.constData(), QFile::encodeName(destination).constData()) != 0) {
        throwErrno(errno);
    }
    ::unlink(from.constData());
}

} // namespace tavrin::link
