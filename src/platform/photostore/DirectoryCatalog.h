#pragma once

#include "Catalog.h"

#include <QStringList>
#include <memory>

struct sqlite3;

namespace tavrin::photostore {

// A library in a folder: "catalog.sqlite" holds the records, "Originals" one file per resource named by
// its storage key, and "changes" is rewritten after every commit so that other processes notice it.
// Resource files are written before the records that name them are committed; files left by a
// transaction that never committed (a crash) are removed when the folder is next opened.
class DirectoryCatalog final : public Catalog {
public:
    // Opens or creates the library in `folder` (mode 0700); none, logged, when it cannot.
    static std::unique_ptr<DirectoryCatalog> open(const QString& folder);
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
    QString originalPath(const QString& key) const;
    QString stampPath() const;

    QString folder_;
    sqlite3* database_;
    bool inTransaction_ = false;
    QStringList storedInTransaction_;
};

} // namespace tavrin::photostore
