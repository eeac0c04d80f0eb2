#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace tavrin::files {

// Remembers where a file outside the container is, so it can be found again later.
class BookmarkService {
public:
    struct Resolved {
        QString path;
        bool isStale = false; // the file was found, but a new bookmark should replace this one
    };

    virtual ~BookmarkService() = default;

    // A minimal bookmark of an existing file. Throws FileFailure.
    virtual QByteArray create(const QString& path) = 0;
    // Where the bookmarked file is now; nothing when it cannot be found.
    virtual std::optional<Resolved> resolve(const QByteArray& bookmark) = 0;
};

// A bookmark of a file's path, device and inode. Resolving finds the file at its path, or, renamed,
// elsewhere in the same folder (stale, with the new path). A path that holds another file now (an
// editor saved by replacing it) still resolves, stale, to that path. A file gone from its folder fails.
class InodeBookmarkService final : public BookmarkService {
public:
    QByteArray create(const QString& path) override;
    std::optional<Resolved> resolve(const QByteArray& bookmark) override;
};

} // namespace tavrin::files
