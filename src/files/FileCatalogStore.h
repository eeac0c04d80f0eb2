#pragma once

#include "files/FileCatalog.h"
#include "files/TavrinFileEntry.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace tavrin::files {

// The references file and the order file beside it, with the library's cached copy of both.
// A missing file reads as empty; a file that does not decode is an error and is never overwritten by a
// display listing. Writes are atomic and go only to the file whose content changed.
class FileCatalogStore {
public:
    enum class Use {
        Change,  // the catalog will be changed: every failure counts
        Display, // read-only: an unreadable order file is replaced by a rebuilt order, uncached
    };
    using ListDocuments = std::function<std::vector<TavrinFileEntry>()>;

    // `referenceStore` is the references file; the order file is its name with ".order.plist" in place
    // of ".plist".
    explicit FileCatalogStore(QString referenceStore);

    const QString& referenceStore() const { return referenceStore_; }
    QString orderStore() const;

    // The cached catalog, or both files read, rebuilding a missing order from `listDocuments` and the
    // references. Throws FileFailure.
    FileCatalog load(Use use, const ListDocuments& listDocuments);
    // Writes what differs from the cache (the order also when it was rebuilt and not yet written) and
    // caches `catalog`. A failed write drops the cache and throws.
    void save(const FileCatalog& catalog);
    // Writes the references file at once and, when a catalog is cached, its references. Throws.
    void replaceReferences(const std::vector<FileReference>& references);

    bool hasCache() const { return cached_.has_value(); }

    // Copies each catalog file that does not decode to "<name>.damaged.plist" beside it, once, so that
    // it can be inspected later; an earlier copy is kept. Best effort.
    void keepDamagedCopies() const;

private:
    std::vector<CatalogRow> rebuiltOrder(const std::vector<FileReference>& references,
                                         const ListDocuments& listDocuments) const;

    QString referenceStore_;
    std::optional<FileCatalog> cached_;
    bool needsOrderWrite_ = false;
};

} // namespace tavrin::files
