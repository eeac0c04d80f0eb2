#pragma once

#include "FetchResult.h"

#include <optional>
#include <vector>

namespace tavrin::photostore {

// How a fetch result changed: the edits that lead from `before` to `after`.
struct FetchResultChangeDetails {
    // An asset that kept its identifier but changed its place relative to the others.
    struct Move {
        std::size_t from; // index in `before`
        std::size_t to;   // index in `after`
        bool operator==(const Move&) const = default;
    };

    FetchResultRef before;
    FetchResultRef after;
    // False when `after` is not an edit of `before` because the access changed in between (another
    // authorization or limited selection): then only `after` is meaningful and the lists are empty.
    bool hasIncrementalChanges = true;
    // Ascending indexes in `before`, with the assets there.
    std::vector<std::size_t> removedIndexes;
    std::vector<AssetRef> removedObjects;
    // Ascending indexes in `after`, with the assets there.
    std::vector<std::size_t> insertedIndexes;
    std::vector<AssetRef> insertedObjects;
    // Ascending indexes in `after` of assets present in both whose snapshot differs.
    std::vector<std::size_t> changedIndexes;
    std::vector<AssetRef> changedObjects;
    // The fewest assets whose move explains the new order of the assets present in both.
    std::vector<Move> moves;

    bool hasMoves() const { return !moves.empty(); }
};

// The details leading from `before` to `after`, or none when the two hold the same assets in the same
// order under the same access.
std::optional<FetchResultChangeDetails> changeDetails(const FetchResultRef& before,
                                                      const FetchResultRef& after);

} // namespace tavrin::photostore
