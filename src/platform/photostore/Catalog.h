#pragma once

#include "LibraryContent.h"
#include "PhotoError.h"
#include "ResourceSource.h"

#include <QIODevice>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace tavrin::photostore {

// Keeps a watch for outside changes running while it lives.
class CatalogWatch {
public:
    virtual ~CatalogWatch() = default;
};

// The storage behind a store: the records of a library and the bytes of its resources, changed only in
// transactions. Several stores (in one process or several) may share one storage; a commit of any of
// them is seen by the others as an outside change.
//
// Used from one thread at a time (the store's worker), except openResource, which any thread may call,
// and watch, which is called once on the main thread.
class Catalog {
public:
    virtual ~Catalog() = default;

    // The whole library as stored now; none when it cannot be read.
    virtual std::optional<LibraryContent> read() = 0;
    // The revision stored now.
    virtual std::optional<qint64> revision() = 0;

    // A write transaction: any number of storeResource (before the lock, so copying a large file
    // holds nobody up), then begin, write, then commit or rollback. No other store commits between
    // begin and commit. A rollback, or a begin that fails, drops the stored resources too.
    virtual std::optional<PhotoError> storeResource(const QString& key, const ResourceSource& source) = 0;
    virtual std::optional<PhotoError> begin() = 0;
    // Records `edit`; `after` is the content it leads to (for revisions, sequences and dates).
    virtual std::optional<PhotoError> write(const CatalogEdit& edit, const LibraryContent& after) = 0;
    virtual std::optional<PhotoError> commit() = 0;
    // Drops the transaction and the resources stored in it.
    virtual void rollback() = 0;

    // The stored bytes of a resource, or none when they are missing.
    virtual std::unique_ptr<QIODevice> openResource(const QString& key) const = 0;

    // Calls `onChange` (on any thread) after a commit to this storage, ours included.
    virtual std::unique_ptr<CatalogWatch> watch(std::function<void()> onChange) = 0;
};

} // namespace tavrin::photostore
