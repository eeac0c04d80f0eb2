#include "DraftClaims.h"

#include "platform/coding/UuidText.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace tavrin::photos {
namespace {

bool tryLock(int fd, int operation) {
    while (::flock(fd, operation | LOCK_NB) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

// Whether `fd` is still the file at `path`: a releasing owner removes the file while it holds the lock,
// so a lock taken on a file opened just before that removal guards nothing.
bool isCurrentFile(int fd, const QByteArray& path) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::stat(path.constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

} // namespace

QString DraftClaims::path(QUuid id) const {
    return QDir(directory_).filePath(coding::uuidText(id) + QStringLiteral(".saving"));
}

DraftClaims::Claim DraftClaims::claim(QUuid id) {
    if (held_.count(id) != 0) {
        return Claim::HeldElsewhere;
    }
    if (!QDir().mkpath(directory_)) {
        return Claim::Unwritable;
    }
    const QByteArray native = QFile::encodeName(path(id));
    // A file removed between the open and the lock is opened again; the attempts only bound the loop.
    for (int attempt = 0; attempt < 8; ++attempt) {
        FileDescriptor fd(::open(native.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.valid()) {
            // A link planted where the claim goes is never followed, nor taken for a folder that
            // cannot be written.
            return errno == ELOOP ? Claim::HeldElsewhere : Claim::Unwritable;
        }
        if (!tryLock(fd.get(), LOCK_EX)) {
            return Claim::HeldElsewhere;
        }
        if (isCurrentFile(fd.get(), native)) {
            held_.emplace(id, std::move(fd));
            return Claim::Taken;
        }
    }
    return Claim::HeldElsewhere;
}

void DraftClaims::release(QUuid id) {
    const auto found = held_.find(id);
    if (found != held_.end()) {
        ::unlink(QFile::encodeName(path(id)).constData()); // removed while still locked
        held_.erase(found);
    }
}

bool DraftClaims::isClaimed(QUuid id) const {
    if (held_.count(id) != 0) {
        return true;
    }
    const FileDescriptor fd(::open(QFile::encodeName(path(id)).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    // A shared lock only looks: it is refused while someone holds the claim.
    return fd.valid() && !tryLock(fd.get(), LOCK_SH);
}

} // namespace tavrin::photos
