#pragma once

#include "files/DocumentsFolder.h"
#include "files/FileCatalogStore.h"
#include "files/FileOpener.h"
#include "files/FileServices.h"
#include "files/OperationCancellation.h"
#include "files/TavrinFileAccess.h"
#include "files/TavrinFileEntry.h"

#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <vector>

namespace tavrin {
class AppContainer;
}

namespace tavrin::files {

// The library's catalog and files: listing, registering picked files, placing received ones, and
// opening entries. Not thread-safe: TavrinFileLibrary runs every call on its executor, one at a time.
// Other programs may use the same folder at once: every call that reads or changes the catalog holds
// its lock and reads it afresh, so it sees what they changed and keeps it.
// Failures are thrown as FileFailure, cancellations as CancellationError.
class FileLibraryStore {
public:
    struct Locations {
        QString documents;
        QString referenceStore;    // the references file; the order file lies beside it
        QString transferDirectory; // staging folder of outgoing copies
        QString containerRoot;     // files below it need no security scope

        // Documents, Library/Application Support/TavrinFileReferences.plist and tmp/TavrinVaskTransfers.
        static Locations of(const AppContainer& container);
    };

    // `catalogLockWait`: how long a call waits for another program that holds the catalog's lock.
    FileLibraryStore(const Locations& locations, FileServices services,
                     std::chrono::milliseconds catalogLockWait = FileCatalogStore::kLockWait);

    // The whole library in display order: documents, then references that could be opened (or are
    // listed as unavailable). Files the order does not know yet go to its end.
    std::vector<TavrinFileEntry> files(const OperationCancellation& cancellation);

    // Adds a file the user picked: a document gets a row, an outside file a reference (the same one
    // again when the file was registered before, even if moved or renamed since).
    TavrinFileEntry registerFile(const QUrl& url, const OperationCancellation& cancellation);

    // Moves a received file into Documents under a safe form of `name` or the first free numbered
    // variant, at the end of the order; returns its new path. A failure leaves the catalog as it was. A
    // catalog file that does not decode does not stop the file: it is placed, the catalog files are left
    // untouched and a copy of the damaged one is kept beside it.
    QString publishIncoming(const QString& path, const QString& name,
                            const OperationCancellation& cancellation);

    // Opens an entry for reading; a reference whose bookmark went stale gets a new one, saved at once. A
    // document that is no longer there throws Missing.
    FileAccessPtr access(const TavrinFileEntry::ID& id);

    // Drops the references with these ids from the references file.
    void removeReferences(const QSet<QUuid>& ids);

    const DocumentsFolder& documents() const { return documents_; }

    // Ends the wait for the catalog's lock of the call running now, and of every later call, which then
    // fail with CatalogInUse: the program is ending. Safe from any thread.
    void stopWaiting() { catalog_.stopWaiting(); }

private:
    FileCatalog loadCatalog(FileCatalogStore::Use use);
    void requireInDocuments(const QString& path) const;
    QString publishWithoutCatalog(const QString& path, const QString& name,
                                  const OperationCancellation& cancellation);

    DocumentsFolder documents_;
    FileCatalogStore catalog_;
    FileOpener opener_;
    FileServices services_;
};

} // namespace tavrin::files
