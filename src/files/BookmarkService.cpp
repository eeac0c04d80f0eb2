/*
 * Records a file's resolved path with its device and inode numbers in a binary property list, and
 * later uses those numbers to tell that file from another one at the same path. Resolving tries
 * three answers in turn: the marked file at its saved path, the marked file under another name in
 * the same folder, and last whatever now lies at the saved path. Only the first counts as not
 * stale.
 */
#include "BookmarkService.h"

#include "files/FileStatus.h"
#include "files/FileSystem.h"
#include "files/TavrinFileLibraryError.h"
#include "platform/plist/Codec.h"

#include <QDir>
#include <QFileInfo>

namespace tavrin::files {
namespace {

struct Mark {
    QString path;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

std::optional<Mark> parse(const QByteArray& bookmark) {
    const plist::DecodeResult decoded = plist::decodeBinary(bookmark);
    const plist::Dictionary* dictionary = decoded ? decoded.value().asDictionary() : nullptr;
    if (!dictionary) {
        return std::nullopt;
    }
    const QString* path = dictionary->string(QStringLiteral("path"));
    const plist::Integer* device = dictionary->integer(QStringLiteral("device"));
    const plist::Integer* inode = dictionary->integer(QStringLiteral("inode"));
    if (!path || !device || !inode) {
        return std::nullopt;
    }
    const auto deviceNumber = device->toUnsigned();
    const auto inodeNumber = inode->toUnsigned();
    // A relative path would depend on the process's working directory, so it is refused like a
    // number without an unsigned form.
    if (!deviceNumber || !inodeNumber || !QDir::isAbsolutePath(*path)) {
        return std::nullopt;
    }
    return Mark{*path, *deviceNumber, *inodeNumber};
}

bool isMarked(const FileStatus& status, const Mark& mark) {
    // Inode numbers are unique only within one device, so both must match.
    return status.device == mark.device && status.inode == mark.inode;
}

} // namespace

QByteArray InodeBookmarkService::create(const QString& path) {
    const QString absolute = resolvedPath(path);
    const FileStatus status = FileStatus::read(absolute);
    return plist::encodeBinary(plist::Dictionary{
        {QStringLiteral("path"), absolute},
        {QStringLiteral("device"), status.device},
        {QStringLiteral("inode"), status.inode},
    });
}

std::optional<BookmarkService::Resolved> InodeBookmarkService::resolve(const QByteArray& bookmark) {
    const auto mark = parse(bookmark);
    if (!mark) {
        return std::nullopt;
    }
    const auto atPath = FileStatus::tryRead(mark->path);
    if (atPath && isMarked(*atPath, *mark)) {
        return Resolved{mark->path, false};
    }
    const QString folder = QFileInfo(mark->path).path();
    std::optional<QStringList> names;
    try {
        names = folderNames(folder);
    } catch (const FileFailure&) {
        // A folder that cannot be listed counts as empty, so the saved path still gets its turn
        // below.
        names.reset();
    }
    for (const QString& name : names.value_or(QStringList())) {
        const QString candidate = folder + u'/' + name;
        const auto status = FileStatus::tryRead(candidate);
        if (status && isMarked(*status, *mark)) {
            return Resolved{candidate, true};
        }
    }
    // Must follow the search: if a.txt was renamed b.txt and a new a.txt was made, the bookmark
    // leads to b.txt.
    if (atPath) {
        return Resolved{mark->path, true};
    }
    return std::nullopt;
}

} // namespace tavrin::files
