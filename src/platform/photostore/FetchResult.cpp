/*
 * Builds the identifier index once, at construction, so that lookups by identifier need no search
 * through the assets.
 */
#include "FetchResult.h"

namespace tavrin::photostore {

FetchResult::FetchResult(FetchQuery query, std::vector<AssetRef> assets, qint64 accessRevision)
    : query_(std::move(query)), assets_(std::move(assets)), accessRevision_(accessRevision) {
    indexByIdentifier_.reserve(static_cast<qsizetype>(assets_.size()));
    for (std::size_t index = 0; index < assets_.size(); ++index) {
        // The index follows the order of the assets; if an identifier came twice, the later
        // position would replace the earlier.
        indexByIdentifier_.insert(assets_[index]->localIdentifier, index);
    }
}

std::optional<std::size_t> FetchResult::indexOf(const QString& localIdentifier) const {
    const auto found = indexByIdentifier_.constFind(localIdentifier);
    if (found == indexByIdentifier_.constEnd()) {
        return std::nullopt;
    }
    return *found;
}

} // namespace tavrin::photostore
