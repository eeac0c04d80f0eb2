/*
 * Gives one store transactional access to a library that several stores may share, keeping per
 * store just the lock it holds and what it has not yet committed.
 */
#pragma once

#include "Catalog.h"
#include "MemoryLibrary.h"

#include <QStringList>
#include <mutex>

namespace tavrin::photostore {

// A store's view of a MemoryLibrary.
class MemoryCatalog final : public Catalog {
public:
    explicit MemoryCatalog(std::shared_ptr<MemoryLibrary::Shared> library);
    ~MemoryCatalog() override;

    std::optional<LibraryContent> read() override;
    std::optional<qint64> revision() override;
    std::optional<PhotoError> begin() override;
    std::optional<PhotoError> storeResource(const QString& key, const ResourceSource& source) override;
    std::optional<PhotoError> write(const CatalogEdit& edit, const LibraryContent& after) override;
    std::optional<PhotoError> commit() override;
    void rollback() override;
    std::unique_ptr<QIODevice> openResource(const QString& key) const override;
    std::unique_ptr<CatalogWatch> watch(std::function<void()> onChange) override;

private:
    // Declared before `transaction_`, which locks a mutex inside it: the lock is thus released
    // before the library can go.
    std::shared_ptr<MemoryLibrary::Shared> library_;
    // Held from begin() to commit() or rollback(): the library's write lock.
    std::unique_lock<std::mutex> transaction_;
    // Set by write(), moved into the library by commit(), dropped by rollback().
    std::optional<LibraryContent> written_;
    // Keys that rollback() removes from the library.
    QStringList storedInTransaction_;
};

} // namespace tavrin::photostore
