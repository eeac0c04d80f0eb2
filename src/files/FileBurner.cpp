/*
 * Moves entries to the trash one at a time, gathering the removed ids and the error texts, so one
 * entry's file failure does not stop the others. Just before each move the file's present metadata
 * is compared with the entry. References are dropped from the store in a single update after all
 * the moves.
 */
#include "FileBurner.h"

#include "files/OperationCancellation.h"
#include "files/TavrinFileLibraryError.h"
#include "platform/runtime/PrintableText.h"

#include <QCoreApplication>

namespace tavrin::files {

FileBurner::Result FileBurner::trash(const std::vector<TavrinFileEntry>& entries) {
    Result result;
    QSet<QUuid> removedReferences;
    for (const TavrinFileEntry& entry : entries) {
        // An entry listed twice is trashed once; if its first try failed, it is not in the set and
        // is tried again.
        if (result.removed.contains(entry.id)) {
            continue;
        }
        try {
            moveToTrash(entry);
            result.removed.insert(entry.id);
            if (entry.id.isReference()) {
                removedReferences.insert(entry.id.referenceId());
            }
        } catch (const FileFailure& failure) {
            result.errors.append(isolatedName(entry.name) + QStringLiteral(" — ") + failure.description());
        }
    }
    if (!removedReferences.isEmpty()) {
        try {
            store_.removeReferences(removedReferences);
        } catch (const FileFailure&) {
            // The ids stay in the result's removed set, because the files have already been moved.
            result.errors.append(QCoreApplication::translate(
                "TavrinFileLibrary",
                "The originals were moved to the trash, but Tavrin couldn’t update its saved file list."));
        }
    }
    return result;
}

void FileBurner::moveToTrash(const TavrinFileEntry& entry) {
    if (entry.id.isDocument() && !store_.documents().contains(entry.id.documentPath())) {
        throw FileFailure(TavrinFileLibraryError::UnsupportedFile);
    }
    const FileAccessPtr access = store_.access(entry.id);
    // Burning is not cancellable; the read only has to see the file as it is now.
    const OperationCancellation uncancelled;
    const TavrinFileEntry::Metadata current = access->metadata(uncancelled);
    // A document must match in all four values; for a reference the entry's date is left out.
    const bool same = current.name == entry.name && current.size == entry.size &&
                      current.modificationDate == entry.modificationDate &&
                      (entry.id.isReference() || current.date == entry.date);
    if (!same) {
        throw FileFailure(TavrinFileLibraryError::ChangedBeforeDeletion);
    }
    trash_->moveToTrash(access->path());
}

} // namespace tavrin::files
