#pragma once

#include "files/FileDate.h"
#include "files/TavrinFileEntry.h"

#include <QString>
#include <vector>

namespace tavrin::files {

// The application's Documents folder: every regular file directly in it is a document.
class DocumentsFolder {
public:
    explicit DocumentsFolder(const QString& path);

    const QString& path() const { return path_; }
    // The path of the document named `name`.
    QString pathOf(const QString& name) const { return path_ + u'/' + name; }

    // True when the item's folder is Documents itself (symbolic links resolved); subfolders do not count.
    bool contains(const QString& path) const;

    // The documents, in listing order: hidden files, folders, links and unreadable items are left out; a
    // missing folder lists as empty. Throws other listing failures.
    std::vector<TavrinFileEntry> entries() const;

    // When a document arrived in the folder, for placing files the order does not know yet.
    static FileDate arrivalDate(const QString& path);

private:
    QString path_;
};

} // namespace tavrin::files
