/*
 * Turns a saved bookmark or a freshly picked path into an access object, and refuses what it
 * cannot reach with SourceUnavailable. open() resolves the bookmark and passes the path to
 * openPicked(), where scope and container are checked; resolve() stops after the first step.
 * Containment and fingerprints both work on resolved paths.
 */
#include "FileOpener.h"

#include "files/FileSystem.h"
#include "platform/crypto/Hash.h"

namespace tavrin::files {

// The added slash makes the prefix match whole components: with the root /a/app, /a/app/x is
// inside, /a/app2/x is not.
FileOpener::FileOpener(FileServices services, const QString& containerRoot)
    : services_(std::move(services)), containerPrefix_(resolvedPath(containerRoot) + u'/') {}

FileAccessPtr FileOpener::open(FileReference& reference) const {
    const auto resolved = services_.bookmarks->resolve(reference.bookmark);
    if (!resolved) {
        throw FileFailure(TavrinFileLibraryError::SourceUnavailable);
    }
    FileAccessPtr access = openPicked(resolved->path);
    // `reference` changes only once the new bookmark exists; if making it fails, the old one stays
    // and `access` is given up with the throw.
    if (resolved->isStale) {
        try {
            reference.bookmark = createBookmark(resolved->path);
        } catch (const FileFailure&) {
            throw FileFailure(TavrinFileLibraryError::SourceUnavailable);
        }
    }
    return access;
}

FileAccessPtr FileOpener::openPicked(const QString& path) const {
    FileAccessPtr access = TavrinFileAccess::external(path, services_.scope, services_.coordinators);
    if (!access->hasScope() && !isInsideAppContainer(path)) {
        throw FileFailure(TavrinFileLibraryError::SourceUnavailable);
    }
    return access;
}

std::optional<QString> FileOpener::resolve(const QByteArray& bookmark) const {
    const auto resolved = services_.bookmarks->resolve(bookmark);
    if (!resolved) {
        return std::nullopt;
    }
    return resolved->path;
}

bool FileOpener::isInsideAppContainer(const QString& path) const {
    return resolvedPath(path).startsWith(containerPrefix_);
}

QByteArray FileOpener::fingerprint(const QString& path) {
    return crypto::sha256(resolvedPath(path).toUtf8());
}

} // namespace tavrin::files
