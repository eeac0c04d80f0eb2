/*
 * Reads and writes the two catalog files under one lock. An operation creates a Lock, calls
 * load(), changes its copy and passes it to save(), which compares it with the cached content to
 * decide which file to write. The cache lives no longer than the lock, because another program may
 * write the files in between. An order that had to be rebuilt is flagged, so that the next save
 * writes it even if nothing else changed.
 */
#include "FileCatalogStore.h"

#include "files/EntryOrdering.h"
#include "files/FileName.h"
#include "files/FileSystem.h"
#include "files/TavrinFileLibraryError.h"

#include <QFileInfo>

namespace tavrin::files {
namespace {

// For "/a/Refs.plist" the extension "lock" gives "/a/Refs.lock" and "order.plist" gives
// "/a/Refs.order.plist".
QString replacingPlistExtension(const QString& path, const QString& extension) {
    return deletingPathExtension(path) + u'.' + extension;
}

// The folder is made first because it may not exist before the first write; mode 0700 admits its
// owner alone.
void writeCatalogFile(const QString& path, const QByteArray& bytes) {
    makeFolders(QFileInfo(path).path(), 0700);
    writeFileAtomically(path, bytes);
}

// A missing file gives nullopt, not an empty list: load() rebuilds a missing order but accepts an
// empty one as it stands.
template <class Decode>
auto readCatalogFile(const QString& path, Decode decode) -> std::optional<decltype(decode(QByteArray()))> {
    const auto bytes = readFileIfPresent(path);
    if (!bytes) {
        return std::nullopt;
    }
    return decode(*bytes);
}

// Copies a file that exists but does not decode, unless an earlier copy is there.
template <class Decode> void copyIfDamaged(const QString& path, Decode decode) {
    try {
        if (const auto bytes = readFileIfPresent(path)) {
            // The decoded value is dropped; the call is made to see whether it throws.
            decode(*bytes);
        }
    } catch (const FileFailure& failure) {
        if (failure.kind() != FileFailure::Kind::Decoding) {
            return;
        }
        try {
            copyFile(path, replacingPlistExtension(path, QStringLiteral("damaged.plist")));
        } catch (const FileFailure&) {
            // An earlier copy, or no room for one: the original stays untouched either way.
        }
    }
}

} // namespace

// The state of the store changes only after the file lock is held. If the wait fails, the
// constructor throws with `locked_` still false, and a later Lock can be tried.
FileCatalogStore::Lock::Lock(FileCatalogStore& store) : store_(store) {
    Q_ASSERT(!store_.locked_);
    makeFolders(QFileInfo(store_.lockFile()).path(), 0700);
    auto locked = files::lockFile(store_.lockFile(), LockWait{store_.lockWait_, &store_.stopped_});
    if (!locked) {
        throw FileFailure(TavrinFileLibraryError::CatalogInUse);
    }
    file_ = std::move(*locked);
    // Another program may have written the files since they were last read here.
    store_.cached_.reset();
    store_.needsOrderWrite_ = false;
    store_.locked_ = true;
}

// This body runs before `file_` is destroyed, so the cache is gone by the time the lock file's
// descriptor is let go.
FileCatalogStore::Lock::~Lock() {
    store_.locked_ = false;
    store_.cached_.reset();
}

FileCatalogStore::FileCatalogStore(QString referenceStore, std::chrono::milliseconds lockWait)
    : referenceStore_(std::move(referenceStore)), lockWait_(lockWait) {}

QString FileCatalogStore::orderStore() const {
    return replacingPlistExtension(referenceStore_, QStringLiteral("order.plist"));
}

QString FileCatalogStore::lockFile() const {
    return replacingPlistExtension(referenceStore_, QStringLiteral("lock"));
}

void FileCatalogStore::requireLock() const {
    Q_ASSERT_X(locked_, "FileCatalogStore", "the catalog is used without its lock");
}

FileCatalog FileCatalogStore::load(Use use, const ListDocuments& listDocuments) {
    requireLock();
    if (cached_) {
        return *cached_;
    }
    FileCatalog catalog;
    // A references file that does not decode throws for either use, since unlike the order it
    // cannot be rebuilt from anything else.
    catalog.references =
        readCatalogFile(referenceStore_, decodeReferences).value_or(std::vector<FileReference>());
    bool orderUnreadable = false;
    try {
        if (auto order = readCatalogFile(orderStore(), decodeOrder)) {
            catalog.order = std::move(*order);
            cached_ = catalog;
            needsOrderWrite_ = false;
            return catalog;
        }
    } catch (const FileFailure&) {
        // A change would save the rebuilt order over the unreadable file, so it must fail here; a
        // display can go on.
        if (use == Use::Change) {
            throw;
        }
        orderUnreadable = true;
    }
    catalog.order = rebuiltOrder(catalog.references, listDocuments);
    // After an unreadable order the cache stays empty. hasCache() then tells
    // FileLibraryStore::files() not to save, which is what keeps the file from being overwritten.
    if (!orderUnreadable) {
        cached_ = catalog;
        needsOrderWrite_ = true;
    }
    return catalog;
}

// No referenced file is opened here: references enter as unavailable, and just the ids of the
// sorted entries go into the order.
std::vector<CatalogRow> FileCatalogStore::rebuiltOrder(const std::vector<FileReference>& references,
                                                       const ListDocuments& listDocuments) const {
    std::vector<TavrinFileEntry> entries = listDocuments();
    for (const FileReference& reference : references) {
        entries.push_back(reference.entry(false));
    }
    sortForRebuild(entries);
    std::vector<CatalogRow> order;
    order.reserve(entries.size());
    for (const TavrinFileEntry& entry : entries) {
        order.push_back(CatalogRow::of(entry.id));
    }
    return order;
}

void FileCatalogStore::save(const FileCatalog& catalog) {
    requireLock();
    try {
        // The order goes first. If the references write then fails, the order may hold a row
        // without a reference, which a listing skips. Without a cache there is nothing to compare
        // with, so both files are written.
        if (needsOrderWrite_ || !cached_ || catalog.order != cached_->order) {
            writeCatalogFile(orderStore(), encodeOrder(catalog.order));
            needsOrderWrite_ = false;
        }
        if (!cached_ || catalog.references != cached_->references) {
            writeCatalogFile(referenceStore_, encodeReferences(catalog.references));
        }
    } catch (...) {
        // One file may have been written and the other not, so the cache no longer describes the
        // disk. Dropping it makes the next save() under this lock write both.
        cached_.reset();
        throw;
    }
    cached_ = catalog;
}

// Leaves the order file alone and needs no cache, so it also works after a display load that found
// the order unreadable.
void FileCatalogStore::replaceReferences(const std::vector<FileReference>& references) {
    requireLock();
    writeCatalogFile(referenceStore_, encodeReferences(references));
    if (cached_) {
        cached_->references = references;
    }
}

void FileCatalogStore::keepDamagedCopies() const {
    requireLock();
    copyIfDamaged(referenceStore_, decodeReferences);
    copyIfDamaged(orderStore(), decodeOrder);
}

} // namespace tavrin::files
