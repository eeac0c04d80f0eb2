#include "ShareWorkspace.h"

#include "SafeName.h"
#include "ShareError.h"
#include "link/transfer/SafeFileName.h"
#include "platform/coding/UuidText.h"
#include "platform/runtime/Cancellation.h"
#include "platform/runtime/ClaimedFolder.h"
#include "platform/runtime/Descriptors.h"
#include "platform/settings/AppContainer.h"
#include "platform/uttype/UTType.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace tavrin::share {
namespace {

const QString kFileFallback = QStringLiteral("Shared File");
constexpr std::size_t kCopyChunk = 1024 * 1024;
const QString kWorkspacePrefix = QStringLiteral("TavrinShare-");

QString newFolderName() {
    return coding::uuidText(QUuid::createUuid());
}

[[noreturn]] void throwSystemError(const QString& what, int error) {
    throw ShareError(QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(error))));
}

[[noreturn]] void throwCannotOpen(const QString& shownName, int error) {
    throwSystemError(QStringLiteral("“%1” couldn’t be opened").arg(shownName), error);
}

// The refusal of a path that is there but is no regular file, saying what it is instead.
[[noreturn]] void throwNotAFile(const QString& source, mode_t mode) {
    QString what = QStringLiteral("“%1” is not a regular file").arg(source);
    if (S_ISDIR(mode)) {
        what = QStringLiteral("“%1” is a folder; share the files in it instead").arg(source);
    } else if (S_ISLNK(mode)) {
        what = QStringLiteral("“%1” is a symbolic link; share the file it points to instead").arg(source);
    }
    throw ShareError(ShareFailure::Unsupported, what);
}

void makeFolder(const QString& path) {
    if (auto problem = AppContainer::makePrivateFolder(path)) {
        throw ShareError(QStringLiteral("Couldn’t make the folder for the shared items: %1").arg(*problem));
    }
}

// Opens the source for reading only when it is a regular file reached without a symbolic link; the
// descriptor is checked again, so a file swapped for something else after the look is refused too. A
// failure names the path as given, which says which of several items it was.
FileDescriptor openRegularFile(const QString& source) {
    // No file has a zero in its path; the system would take the path as ending there, another file.
    if (source.contains(QChar(0))) {
        throwCannotOpen(source, ENOENT);
    }
    const QByteArray path = QFile::encodeName(source);
    struct stat status {};
    if (::lstat(path.constData(), &status) != 0) {
        throwCannotOpen(source, errno);
    }
    if (!S_ISREG(status.st_mode)) {
        throwNotAFile(source, status.st_mode);
    }
    FileDescriptor file(::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!file.valid()) {
        if (errno == ELOOP) {
            throwNotAFile(source, S_IFLNK);
        }
        throwCannotOpen(source, errno);
    }
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        throwNotAFile(source, status.st_mode);
    }
    return file;
}

void copyContents(int from, int to, const QString& shownName, const std::atomic<bool>& stop) {
    std::vector<char> buffer(kCopyChunk);
    for (;;) {
        if (stop.load()) {
            throw CancellationError();
        }
        const ssize_t count = ::read(from, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            throwSystemError(QStringLiteral("“%1” couldn’t be read").arg(shownName), errno);
        }
        if (count == 0) {
            return;
        }
        if (!writeAll(to, buffer.data(), static_cast<std::size_t>(count))) {
            throwSystemError(QStringLiteral("“%1” couldn’t be copied").arg(shownName), errno);
        }
    }
}

SharePayload::Kind kindOf(const QString& name) {
    const auto type = UTType::fromFilenameExtension(link::fileExtension(name));
    if (type && type->conforms(UTType::image())) {
        return SharePayload::Image{};
    }
    return SharePayload::Document{};
}

} // namespace

std::shared_ptr<ShareWorkspace> ShareWorkspace::create(const QString& temporaryFolder) {
    makeFolder(temporaryFolder);
    // A workspace nobody holds belongs to a share that is gone.
    removeUnclaimedFolders(temporaryFolder, kWorkspacePrefix);
    // A new name is tried only when a clearing share took the folder first, which needs a race.
    constexpr int kAttempts = 3;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const QString root = temporaryFolder + u'/' + kWorkspacePrefix + newFolderName();
        makeFolder(root);
        if (FileDescriptor claim = claimFolder(root); claim.valid()) {
            return std::shared_ptr<ShareWorkspace>(new ShareWorkspace(root, std::move(claim)));
        }
    }
    throw ShareError(QStringLiteral("Couldn’t make the folder for the shared items."));
}

ShareWorkspace::~ShareWorkspace() {
    // Removed while the lock is held, so no one else is removing it too. Nothing to do about a failure
    // here: a folder left behind is nobody's once the lock ends, and the next share removes it.
    QDir(root_).removeRecursively();
}

QString ShareWorkspace::destination(const QString& name) const {
    const QString folder = root_ + u'/' + newFolderName();
    makeFolder(folder);
    return folder + u'/' + name;
}

SharePayload::File ShareWorkspace::copy(const QString& source, const std::optional<QString>& name,
                                        const std::atomic<bool>& stop) const {
    const QString raw = name ? *name : QFileInfo(source).fileName();
    QString finalName = safeName(raw, kFileFallback);
    if (link::fileExtension(finalName).isEmpty()) {
        const QString extension = link::fileExtension(QFileInfo(source).fileName()).toString();
        if (!extension.isEmpty()) {
            finalName = safeName(finalName + u'.' + extension, kFileFallback);
        }
    }
    const FileDescriptor from = openRegularFile(source);
    const QString path = destination(finalName);
    const FileDescriptor to(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!to.valid()) {
        throwSystemError(QStringLiteral("“%1” couldn’t be copied").arg(finalName), errno);
    }
    copyContents(from.get(), to.get(), finalName, stop);
    struct stat status {};
    std::optional<std::int64_t> size;
    if (::fstat(to.get(), &status) == 0) {
        size = status.st_size;
    }
    return {path, finalName, kindOf(finalName), size};
}

void writeStagedFile(const QString& path, const QByteArray& bytes) {
    // The folder is new and private; a file cut short by a failure goes with it.
    const FileDescriptor file(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!file.valid() || !writeAll(file.get(), bytes.constData(), static_cast<std::size_t>(bytes.size()))) {
        throwSystemError(QStringLiteral("“%1” couldn’t be written").arg(QFileInfo(path).fileName()), errno);
    }
}

} // namespace tavrin::share
