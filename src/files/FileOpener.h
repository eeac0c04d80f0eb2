#pragma once

#include "files/FileCatalog.h"
#include "files/FileServices.h"
#include "files/TavrinFileAccess.h"

#include <QByteArray>
#include <QString>

namespace tavrin::files {

// Opens files that lie outside Documents: saved references through their bookmarks, and files the user
// has just picked. Also tells whether a path lies in the application's container.
class FileOpener {
public:
    FileOpener(FileServices services, const QString& containerRoot);

    // Resolves the bookmark without user interaction and starts the file's scope. A stale bookmark is
    // replaced in `reference` by one of the file's new place; saving it is the caller's business. Throws
    // SourceUnavailable for every failure, with no scope left running.
    FileAccessPtr open(FileReference& reference) const;
    // A picked file, under its scope. Throws SourceUnavailable when no scope starts for a file outside
    // the container.
    FileAccessPtr openPicked(const QString& path) const;
    // Where a bookmark leads now, without starting a scope.
    std::optional<QString> resolve(const QByteArray& bookmark) const;
    // Throws FileFailure.
    QByteArray createBookmark(const QString& path) const { return services_.bookmarks->create(path); }

    // Strictly below the container's root, symbolic links resolved; the root itself is not inside.
    bool isInsideAppContainer(const QString& path) const;

    // SHA-256 of the clean path with symbolic links resolved: the same file seen through another path
    // has the same fingerprint; another file later at the same path too.
    static QByteArray fingerprint(const QString& path);

    FileAccessPtr document(const QString& path) const {
        return TavrinFileAccess::document(path, services_.coordinators);
    }

private:
    FileServices services_;
    QString containerPrefix_;
};

} // namespace tavrin::files
