#pragma once

#include "Asset.h"

#include <QHash>
#include <QStringList>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace tavrin::photostore {

// Which assets a fetch returns. Every fetch result is in library order: by creation date ascending,
// assets without a creation date first, equal dates in the order the assets were added.
struct FetchOptions {
    // The media types to include; empty includes every type.
    std::vector<MediaType> mediaTypes;

    bool operator==(const FetchOptions&) const = default;
};

// The assets with these identifiers (unknown ones left out), in library order.
struct IdentifierQuery {
    QStringList localIdentifiers;
    bool operator==(const IdentifierQuery&) const = default;
};

// The assets in Recently Deleted, in library order. Only the owner sees them.
struct RecentlyDeletedQuery {
    bool operator==(const RecentlyDeletedQuery&) const = default;
};

using FetchQuery = std::variant<FetchOptions, IdentifierQuery, RecentlyDeletedQuery>;

// An unchanging, indexable snapshot of the assets a query matched. Shared between threads as a
// FetchResultRef and compared by identity: two fetches give two results even when their assets agree.
class FetchResult {
public:
    // `accessRevision` tells under which access (authorization and limited selection) it was fetched.
    FetchResult(FetchQuery query, std::vector<AssetRef> assets, qint64 accessRevision);
    FetchResult(const FetchResult&) = delete;
    FetchResult& operator=(const FetchResult&) = delete;

    std::size_t count() const { return assets_.size(); }
    bool isEmpty() const { return assets_.empty(); }
    // Precondition: index < count().
    const AssetRef& operator[](std::size_t index) const { return assets_[index]; }
    const std::vector<AssetRef>& assets() const { return assets_; }
    std::optional<std::size_t> indexOf(const QString& localIdentifier) const;
    bool contains(const QString& localIdentifier) const { return indexOf(localIdentifier).has_value(); }

    const FetchQuery& query() const { return query_; }
    qint64 accessRevision() const { return accessRevision_; }

private:
    FetchQuery query_;
    std::vector<AssetRef> assets_;
    QHash<QString, std::size_t> indexByIdentifier_;
    qint64 accessRevision_;
};

using FetchResultRef = std::shared_ptr<const FetchResult>;

} // namespace tavrin::photostore
