#pragma once

#include "Asset.h"
#include "FetchResult.h"
#include "PhotoError.h"
#include "PhotoTypes.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace tavrin::photostore {

// One asset as the catalog keeps it.
struct AssetRecord {
    AssetRef asset;
    // Increases with every asset added; breaks ties between equal creation dates.
    qint64 sequence = 0;
    // Made by an application's change (these stay visible to it under limited access).
    bool createdByApplication = false;
    // Set while the asset is in Recently Deleted.
    std::optional<QDateTime> deletionDate;
};

// Everything a catalog holds at one revision. A value: the store keeps the newest in a shared pointer and
// hands the same object to every reader, so it is never changed once built.
struct LibraryContent {
    // Grows with every commit to the catalog.
    qint64 revision = 0;
    // Grows with every commit that changes an authorization or the limited selection.
    qint64 accessRevision = 0;
    AuthorizationStatus readWrite = AuthorizationStatus::NotDetermined;
    AuthorizationStatus addOnly = AuthorizationStatus::NotDetermined;
    QSet<QString> limitedSelection;
    // In library order, Recently Deleted included.
    std::vector<AssetRecord> records;

    AuthorizationStatus status(AccessLevel level) const;
    const AssetRecord* find(const QString& localIdentifier) const;
    qint64 nextSequence() const;
    // Sorts the records into library order and indexes them; call after filling `records`.
    void arrange();

private:
    QHash<QString, std::size_t> indexByIdentifier_;
};

// One atomic change of a catalog.
struct CatalogEdit {
    std::vector<AssetRecord> insertions;
    // Identifiers moved to Recently Deleted.
    QStringList deletions;
    std::optional<std::pair<AccessLevel, AuthorizationStatus>> access;
    std::optional<QSet<QString>> limitedSelection;
};

// The rules every store applies, whatever keeps its catalog.
namespace rules {

// Whether `client` sees the (not deleted) record.
bool isVisible(const LibraryContent& content, Client client, const AssetRecord& record);

// The assets `query` matches for `client`, in library order.
std::vector<AssetRef> evaluate(const LibraryContent& content, Client client, const FetchQuery& query);

// The error that keeps `client` from reading the library, if any.
std::optional<PhotoError> readAccessError(const LibraryContent& content, Client client);

// The error that keeps `client` from adding to the library, if any.
std::optional<PhotoError> addAccessError(const LibraryContent& content, Client client);

// Why `edit` may not be made by `client` on `content`, if anything keeps it.
std::optional<PhotoError> check(const LibraryContent& content, Client client, const CatalogEdit& edit);

// `content` with `edit` made at `now`, at the next revision.
LibraryContent applied(const LibraryContent& content, const CatalogEdit& edit, const QDateTime& now);

} // namespace rules

} // namespace tavrin::photostore
