/*
 * Lists the documents directly inside one folder and tells whether a path lies directly in it. The
 * folder's path is made absolute once, at construction; listings are not kept, so each call reads
 * the file system again.
 */
#include "DocumentsFolder.h"

#include "files/FileStatus.h"
#include "files/FileSystem.h"
#include "files/TavrinFileLibraryError.h"

#include <QDir>
#include <QFileInfo>

namespace tavrin::files {

DocumentsFolder::DocumentsFolder(const QString& path) : path_(QDir::cleanPath(QDir(path).absolutePath())) {}

bool DocumentsFolder::contains(const QString& path) const {
    // Only the parent is resolved, not the item itself, so a link in Documents that points
    // elsewhere still counts as inside.
    const QString parent = QFileInfo(QDir::cleanPath(QDir(path).absolutePath())).path();
    return resolvedPath(parent) == resolvedPath(path_);
}

std::vector<TavrinFileEntry> DocumentsFolder::entries() const {
    std::vector<TavrinFileEntry> entries;
    const auto names = folderNames(path_);
    for (const QString& name : names.value_or(QStringList())) {
        if (name.startsWith(u'.')) {
            continue;
        }
        try {
            entries.push_back(TavrinFileEntry::document(pathOf(name)));
        } catch (const FileFailure&) {
            // Folders, links and items that vanished or cannot be read are not documents.
        }
    }
    return entries;
}

FileDate DocumentsFolder::arrivalDate(const QString& path) {
    const auto status = FileStatus::tryRead(path);
    return status && status->statusChanged ? *status->statusChanged : FileDate::distantPast();
}

} // namespace tavrin::files
