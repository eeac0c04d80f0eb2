#pragma once

#include "files/FileCatalog.h"
#include "files/FileSystem.h"
#include "files/TavrinFileEntry.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace tavrin::files {

// The references file and the order file beside it. A missing file reads as empty; a file that does not
// decode is an error and is never overwritten by a display listing. Writes are atomic and go only to the
// file whose content changed.
//
// Several programs write these files (the window, tavrin-files, the links' receptions), so each use of
// them, from the first load to the last save, holds a Lock; the files are read afresh under every lock
// and never written from a copy read under an earlier one.
class FileCatalogStore {
public:
    // Held while one operation reads, changes and writes the catalog: an exclusive lock on the file
    // "<references without .plist>.lock" beside it, waited for when another program holds it, but not
    // for longer than the store's lock wait, nor once stopWaiting() was called: then it throws
    // FileFailure CatalogInUse. Throws FileFailure too when the lock file cannot be made. Not nested.
    class Lock {
    public:
        explicit Lock(FileCatalogStore& store);
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        ~Lock();

    private:
        FileCatalogStore& store_;
        FileDescriptor file_;
    };

    enum class Use {
        Change,  // the catalog will be changed: every failure counts
        Display, // read-only: an unreadable order file is replaced by a rebuilt order, uncached
    };
    using ListDocuments = std::function<std::vector<TavrinFileEntry>()>;

    // How long a Lock waits for another program unless told otherwise: a program that holds the lock
    // longer has stopped, or hangs, and the user hears so instead of waiting on it.
    static constexpr std::chrono::milliseconds kLockWait{5000};

    // `referenceStore` is the references file; the order file is its name with ".order.plist" in place
    // of ".plist".
    explicit FileCatalogStore(QString referenceStore, std::chrono::milliseconds lockWait = kLockWait);

    const QString& referenceStore() const { return referenceStore_; }
    QString orderStore() const;
    QString lockFile() const;

    // Both files as read under the current lock (read at the first load), rebuilding a missing order
    // from `listDocuments` and the references. Throws FileFailure.
    FileCatalog load(Use use, const ListDocuments& listDocuments);
    // Writes what differs from what the files hold (the order also when it was rebuilt and not yet
    // written) and keeps `catalog` as their content. A failed write drops what was read and throws.
    void save(const FileCatalog& catalog);
    // Writes the references file at once and, when a catalog was read, its references. Throws.
    void replaceReferences(const std::vector<FileReference>& references);

    bool hasCache() const { return cached_.has_value(); }

    // Ends a Lock's wait for another program at once, and every later one: the program is ending. Safe
    // from any thread.
    void stopWaiting() { stopped_ = true; }

    // Copies each catalog file that does not decode to "<name>.damaged.plist" beside it, once, so that
    // it can be inspected later; an earlier copy is kept. Best effort.
    void keepDamagedCopies() const;

private:
    std::vector<CatalogRow> rebuiltOrder(const std::vector<FileReference>& references,
                                         const ListDocuments& listDocuments) const;

    void requireLock() const;

    QString referenceStore_;
    std::chrono::milliseconds lockWait_;
    std::atomic<bool> stopped_ = false;
    bool locked_ = false;
    // What the files hold, read under the current lock; never kept past it.
    std::optional<FileCatalog> cached_;
    bool needsOrderWrite_ = false;
};

} // namespace tavrin::files
