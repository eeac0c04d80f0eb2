#pragma once

#include "Catalog.h"
#include "platform/runtime/Descriptors.h"

#include <QStringList>
#include <map>
#include <memory>
#include <variant>

struct sqlite3;

namespace tavrin::photostore {

// A library in a folder: "catalog.sqlite" holds the records, "Originals" one file per resource named by
// its storage key, and "changes" is rewritten after every commit so that other processes notice it.
// Resource files are written and synced in "Staging" before the write lock is taken, and renamed into
// "Originals" under it, just before the records that name them are committed. A staged file stays
// locked while its change runs. Files left by a change that never committed (a crash) are removed when
// the folder is next opened: staged ones its writer no longer locks, and placed ones unknown to the
// records (when the write lock is free then).
class DirectoryCatalog final : public Catalog {
public:
    // Opens or creates the library in `folder` (mode 0700); Busy when another change holds it longer
    // than `lockWaitMilliseconds` (only a library being created needs the lock to open), Storage
    // (logged) when it cannot be opened.
    static std::variant<std::unique_ptr<DirectoryCatalog>, PhotoError> open(const QString& folder,
                                                                           int lockWaitMilliseconds);
    ~DirectoryCatalog() override;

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
    DirectoryCatalog(QString folder, sqlite3* database);
    bool createSchema();
    bool removeOrphans();
    bool execute(const char* sql);
    // The SQLite result code of `sql`, failures logged.
    int run(const char* sql);
    QString originalPath(const QString& key) const;
    QString stagingPath(const QString& key) const;
    QString stampPath() const;

    QString folder_;
    sqlite3* database_;
    bool inTransaction_ = false;
    // Stored for the transaction to come or under way, each held open and locked while it is staged.
    std::map<QString, FileDescriptor> staged_;
    int lockWaitMilliseconds_ = 0;
};

} // namespace tavrin::photostore
