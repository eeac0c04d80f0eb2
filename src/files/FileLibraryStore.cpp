/*
 * Combines the documents folder and the catalog of outside references into one ordered file list,
 * and carries out the operations on it: listing, registering a picked file, placing a received
 * one, opening and removing references. Operations that touch the catalog hold a
 * FileCatalogStore::Lock from load to save. Listing also repairs the catalog: it refreshes what is
 * known of each reference, drops rows without a file and appends files without a row. Other
 * operations can therefore leave a stale row behind, and the next listing passes over it.
 */
#include "FileLibraryStore.h"

#include "files/EntryOrdering.h"
#include "files/FileLibraryLog.h"
#include "files/FileName.h"
#include "files/FileStatus.h"
#include "link/transfer/TavrinFilePublication.h"
#include "platform/settings/AppContainer.h"

#include <QDir>
#include <QHash>
#include <algorithm>
#include <system_error>

namespace tavrin::files {
namespace {

// Removing the row first keeps it unique: [a, b, c] with b gives [a, c, b]. The order is taken by
// value, so the caller's list is unchanged.
std::vector<CatalogRow> withRowAtEnd(std::vector<CatalogRow> order, const CatalogRow& row) {
    std::erase(order, row);
    order.push_back(row);
    return order;
}

// Updates what can change about a file and leaves the id, the date added and the bookmark alone.
// The fingerprint follows the path, so a moved file is recognised at its new place.
void refresh(FileReference& reference, const TavrinFileEntry::Metadata& metadata, const QString& path) {
    reference.name = metadata.name;
    reference.size = metadata.size;
    reference.modifiedAt = metadata.modificationDate;
    reference.type = metadata.type.identifier();
    reference.sourceFingerprint = FileOpener::fingerprint(path);
}

// Places a received file in `folder` as the link places its own, failing with the library's own error
// type.
QString publish(const QString& path, const QString& name, const QString& folder,
                const link::TavrinFilePublication::BeforeMove& beforeMove) {
    try {
        return link::TavrinFilePublication::publish(path, name, folder, beforeMove);
    } catch (const std::system_error& failure) {
        throw FileFailure::system(failure.code().value());
    }
}

} // namespace

FileLibraryStore::Locations FileLibraryStore::Locations::of(const AppContainer& container) {
    return Locations{
        container.documents(),
        container.library() + QStringLiteral("/Application Support/TavrinFileReferences.plist"),
        container.tmp() + QStringLiteral("/TavrinVaskTransfers"),
        container.root(),
    };
}

// Members are initialised in the order of their declaration, so `opener_` has to be declared
// before `services_`; otherwise it would be given services that were already moved from.
FileLibraryStore::FileLibraryStore(const Locations& locations, FileServices services,
                                   std::chrono::milliseconds catalogLockWait)
    : documents_(locations.documents), catalog_(locations.referenceStore, catalogLockWait),
      opener_(services, locations.containerRoot), services_(std::move(services)) {}

// The folder is listed through the callback, which load() runs only when it has to rebuild the
// order.
FileCatalog FileLibraryStore::loadCatalog(FileCatalogStore::Use use) {
    return catalog_.load(use, [this] { return documents_.entries(); });
}

std::vector<TavrinFileEntry> FileLibraryStore::files(const OperationCancellation& cancellation) {
    const FileCatalogStore::Lock lock(catalog_);
    // Listed once and reused by the callback below, so a rebuilt order and the returned list
    // describe the same state of the folder.
    const std::vector<TavrinFileEntry> documentEntries = documents_.entries();
    const FileCatalog catalog =
        catalog_.load(FileCatalogStore::Use::Display, [&documentEntries] { return documentEntries; });

    std::vector<FileReference> references = catalog.references;
    std::vector<TavrinFileEntry> entries = documentEntries;
    for (FileReference& reference : references) {
        cancellation.check();
        try {
            // open() may replace the reference's bookmark, and refresh() updates the rest; both
            // changes reach the catalog through the save below.
            const FileAccessPtr access = opener_.open(reference);
            refresh(reference, access->metadata(cancellation), access->path());
            // A reference that now leads into Documents is listed once, as the document.
            if (!documents_.contains(access->path())) {
                entries.push_back(reference.entry(true));
            }
        } catch (const FileFailure&) {
            // A file that cannot be opened stays in the list, marked unavailable, with the details
            // last saved for it.
            entries.push_back(reference.entry(false));
        }
    }

    // Maps each row to its index in `entries`, which must not be reordered or shortened from here
    // on.
    QHash<CatalogRow, std::size_t> entryOfRow;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        entryOfRow.insert(CatalogRow::of(entries[i].id), i);
    }
    std::vector<CatalogRow> order;
    QSet<CatalogRow> ordered;
    // Keeps the saved sequence but skips rows without an entry and repeated rows. With the saved
    // order [a, b, a, c] and entries a, c and d, this gives [a, c]; d follows below as an arrival.
    // A reference that leads into Documents has no entry of its own, so its row goes while the
    // reference stays in the catalog.
    for (const CatalogRow& row : catalog.order) {
        if (entryOfRow.contains(row) && !ordered.contains(row)) {
            order.push_back(row);
            ordered.insert(row);
        }
    }
    std::vector<ArrivingEntry> arrivals;
    for (const TavrinFileEntry& entry : entries) {
        const CatalogRow row = CatalogRow::of(entry.id);
        if (ordered.contains(row)) {
            continue;
        }
        ordered.insert(row);
        // A document is placed by its arrival date in the folder, a reference by its entry's date.
        // Arrivals are sorted among themselves and go after the rows already placed, whatever
        // their dates.
        const FileDate placement =
            entry.id.isDocument() ? DocumentsFolder::arrivalDate(entry.id.documentPath()) : entry.date;
        arrivals.push_back({entry, placement});
    }
    sortArrivals(arrivals);
    for (const ArrivingEntry& arrival : arrivals) {
        order.push_back(CatalogRow::of(arrival.entry.id));
    }

    // No cache means that the order file could not be read, and saving would replace it. A failed
    // save is just logged, because the list itself is complete and can still be shown.
    if (catalog_.hasCache()) {
        try {
            catalog_.save(FileCatalog{references, order});
        } catch (const FileFailure& failure) {
            fileLibraryLog().warning("Couldn't save the file list: {}", failure.detail());
        }
    }

    std::vector<TavrinFileEntry> listed;
    listed.reserve(order.size());
    for (const CatalogRow& row : order) {
        // The lookup finds an entry for every row, since both loops above add rows of existing
        // entries.
        listed.push_back(entries[entryOfRow.value(row)]);
    }
    return listed;
}

TavrinFileEntry FileLibraryStore::registerFile(const QUrl& url, const OperationCancellation& cancellation) {
    cancellation.check();
    if (!url.isLocalFile() || !QDir::isAbsolutePath(url.toLocalFile())) {
        throw FileFailure(TavrinFileLibraryError::UnsupportedFile);
    }
    const QString path = QDir::cleanPath(url.toLocalFile());
    // The file is opened and its metadata read before the lock is taken, so a slow source does not
    // keep other programs waiting for the catalog.
    const FileAccessPtr access = opener_.openPicked(path);
    const TavrinFileEntry::Metadata metadata = access->metadata(cancellation);
    const FileCatalogStore::Lock lock(catalog_);
    FileCatalog catalog = loadCatalog(FileCatalogStore::Use::Change);

    // A file already in Documents gets no reference. It needs a row at most, and a row that exists
    // keeps its position.
    if (documents_.contains(path)) {
        const QString name = lastPathComponent(path);
        TavrinFileEntry entry = TavrinFileEntry::document(documents_.pathOf(name));
        const CatalogRow row = CatalogRow::document(name);
        if (std::find(catalog.order.begin(), catalog.order.end(), row) == catalog.order.end()) {
            catalog.order.push_back(row);
            catalog_.save(catalog);
        }
        return entry;
    }

    const QByteArray fingerprint = FileOpener::fingerprint(path);
    auto known = std::find_if(
        catalog.references.begin(), catalog.references.end(),
        [&](const FileReference& reference) { return reference.sourceFingerprint == fingerprint; });
    // The stored fingerprint misses a file that moved since it was last seen, so the bookmarks are
    // resolved and compared by their present paths. This costs a resolve per reference and runs
    // only when the direct comparison finds nothing.
    if (known == catalog.references.end()) {
        known = std::find_if(catalog.references.begin(), catalog.references.end(),
                             [&](const FileReference& reference) {
                                 const auto resolved = opener_.resolve(reference.bookmark);
                                 return resolved && FileOpener::fingerprint(*resolved) == fingerprint;
                             });
    }
    const bool isKnown = known != catalog.references.end();

    FileReference reference;
    // A known file keeps its id and first date, so adding it again updates the reference in place
    // and its row stays where it is.
    reference.id = isKnown ? known->id : QUuid::createUuid();
    reference.addedAt = isKnown ? known->addedAt : FileDate{services_.clock->wallTimeSinceReferenceDate()};
    reference.bookmark = opener_.createBookmark(access->path());
    refresh(reference, metadata, path);
    // The last point at which cancelling leaves the catalog as it was.
    cancellation.check();

    if (isKnown) {
        *known = reference;
    } else {
        catalog.references.push_back(reference);
        catalog.order.push_back(CatalogRow::reference(reference.id));
    }
    catalog_.save(catalog);
    return reference.entry(true);
}

void FileLibraryStore::requireInDocuments(const QString& path) const {
    if (!documents_.contains(path)) {
        throw FileFailure(TavrinFileLibraryError::UnsupportedFile);
    }
}

QString FileLibraryStore::publishIncoming(const QString& path, const QString& name,
                                          const OperationCancellation& cancellation) {
    const QString safeName = safeFileName(name);
    const FileCatalogStore::Lock lock(catalog_);
    FileCatalog catalog;
    // A damaged catalog must not cost the user a received file. Decoding failures lead to a copy
    // of the damaged files and a placement without a row; other failures, such as a lock or read
    // error, are passed on.
    try {
        catalog = loadCatalog(FileCatalogStore::Use::Change);
    } catch (const FileFailure& failure) {
        if (failure.kind() != FileFailure::Kind::Decoding) {
            throw;
        }
        fileLibraryLog().error("The file list is damaged ({}); placing the received file without it",
                       failure.detail());
        catalog_.keepDamagedCopies();
        return publishWithoutCatalog(path, safeName, cancellation);
    }

    const std::vector<CatalogRow> originalOrder = catalog.order;
    bool changedOnDisk = false;
    try {
        // The row is saved from within the callback, before publish() returns. Each run starts
        // from `originalOrder`, so a second run with another name replaces the first row: [a, b]
        // tried with c and then d ends as [a, b, d].
        return publish(path, safeName, documents_.path(), [&](const QString& destination) {
            cancellation.check();
            requireInDocuments(destination);
            // A row that already has this name moves to the end instead of appearing twice.
            catalog.order = withRowAtEnd(originalOrder, CatalogRow::document(lastPathComponent(destination)));
            // Set before the save, because save() can fail after the order file was already
            // written, and that too has to be taken back.
            changedOnDisk = true;
            catalog_.save(catalog);
            cancellation.check();
        });
    } catch (...) {
        if (changedOnDisk) {
            catalog.order = originalOrder;
            try {
                // If the failure came from save(), the cache was dropped and this writes both
                // files again; otherwise just the order differs. An error here is logged and not
                // thrown, so the caller gets the original cause.
                catalog_.save(catalog);
            } catch (const FileFailure& failure) {
                fileLibraryLog().error("Couldn't take back the row of a file that was not received: {}",
                               failure.detail());
            }
        }
        throw;
    }
}

// Still checks for cancellation and that the destination lies in Documents, but leaves the catalog
// files untouched.
QString FileLibraryStore::publishWithoutCatalog(const QString& path, const QString& name,
                                                const OperationCancellation& cancellation) {
    return publish(path, name, documents_.path(), [&](const QString& destination) {
        cancellation.check();
        requireInDocuments(destination);
    });
}

// A document is reached by its path and needs neither lock nor catalog. A reference is looked up
// under the lock, and an id that is no longer there counts as an unavailable source.
FileAccessPtr FileLibraryStore::access(const TavrinFileEntry::ID& id) {
    if (id.isDocument()) {
        // Opened by path later, by readers that would only fail vaguely on a file that is not there.
        if (!FileStatus::tryRead(id.documentPath())) {
            throw FileFailure(TavrinFileLibraryError::Missing);
        }
        return opener_.document(id.documentPath());
    }
    const FileCatalogStore::Lock lock(catalog_);
    // Loaded for display, so an unreadable order file does not prevent opening a reference.
    FileCatalog catalog = loadCatalog(FileCatalogStore::Use::Display);
    const auto reference =
        std::find_if(catalog.references.begin(), catalog.references.end(),
                     [&id](const FileReference& candidate) { return candidate.id == id.referenceId(); });
    if (reference == catalog.references.end()) {
        throw FileFailure(TavrinFileLibraryError::SourceUnavailable);
    }
    // open() may renew the bookmark in the catalog's element. The old value is kept for
    // comparison, so the references file is rewritten only when it changed.
    const QByteArray bookmark = reference->bookmark;
    FileAccessPtr access = opener_.open(*reference);
    if (reference->bookmark != bookmark) {
        catalog_.replaceReferences(catalog.references);
    }
    return access;
}

// Takes the references out but leaves their rows in the order file, where the next listing drops
// them. Loading for display lets this work with an unreadable order too. Unknown ids are ignored,
// though the file is still rewritten.
void FileLibraryStore::removeReferences(const QSet<QUuid>& ids) {
    const FileCatalogStore::Lock lock(catalog_);
    std::vector<FileReference> references = loadCatalog(FileCatalogStore::Use::Display).references;
    std::erase_if(references, [&ids](const FileReference& reference) { return ids.contains(reference.id); });
    catalog_.replaceReferences(references);
}

} // namespace tavrin::files
