#pragma once

#include "files/FileLibraryStore.h"
#include "files/TavrinFileEntry.h"
#include "files/Trash.h"

#include <QSet>
#include <QStringList>
#include <memory>
#include <vector>

namespace tavrin::files {

// Moves entries' files to the trash, but only files that are still the ones the user saw.
class FileBurner {
public:
    struct Result {
        QSet<TavrinFileEntry::ID> removed;
        // One line per entry that stayed: "name — reason", the name isolated; and one if the references
        // file kept them.
        QStringList errors;
    };

    FileBurner(FileLibraryStore& store, std::shared_ptr<Trash> trash)
        : store_(store), trash_(std::move(trash)) {}

    // Never throws. The same entry given twice is trashed once.
    Result trash(const std::vector<TavrinFileEntry>& entries);

private:
    void moveToTrash(const TavrinFileEntry& entry);

    FileLibraryStore& store_;
    std::shared_ptr<Trash> trash_;
};

} // namespace tavrin::files
