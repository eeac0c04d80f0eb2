/*
 * Compares two fetch results by asset identifier and lists what was removed, inserted, changed and
 * moved. A pass over `before` finds the removals; a pass over `after` separates insertions from
 * common assets. The common ones go to staying(), which keeps a longest ascending run in place, so
 * only the rest become moves. One asset may be listed both as changed and as moved.
 */
#include "ChangeDetails.h"

#include <algorithm>

namespace tavrin::photostore {
namespace {

struct Common {
    std::size_t before;
    std::size_t after;
};

// Positions (into `common`, which is in `after` order) of a longest run whose `before` indexes ascend:
// those assets stay put and every other common asset counts as moved.
std::vector<bool> staying(const std::vector<Common>& common) {
    std::vector<std::size_t> tails; // tails[k]: position ending the best run of length k + 1
    std::vector<std::ptrdiff_t> previous(common.size(), -1);
    // The `before` indexes at the positions in `tails` ascend, which the binary search relies on.
    // For `before` indexes 2, 0, 1, tails goes [0], [1], [1, 2]; the run is positions 1 and 2, so
    // only the first asset moves, from 2 to 0.
    for (std::size_t i = 0; i < common.size(); ++i) {
        const auto slot = std::lower_bound(
            tails.begin(), tails.end(), common[i].before,
            [&](std::size_t position, std::size_t value) { return common[position].before < value; });
        if (slot != tails.begin()) {
            previous[i] = static_cast<std::ptrdiff_t>(*(slot - 1));
        }
        if (slot == tails.end()) {
            tails.push_back(i);
        } else {
            *slot = i;
        }
    }
    std::vector<bool> stays(common.size(), false);
    // Follows the links back from the end of the longest run; -1 marks its start, or no common
    // assets at all.
    for (auto position = tails.empty() ? std::ptrdiff_t(-1) : static_cast<std::ptrdiff_t>(tails.back());
         position >= 0; position = previous[static_cast<std::size_t>(position)]) {
        stays[static_cast<std::size_t>(position)] = true;
    }
    return stays;
}

} // namespace

std::optional<FetchResultChangeDetails> changeDetails(const FetchResultRef& before,
                                                      const FetchResultRef& after) {
    FetchResultChangeDetails details{.before = before, .after = after};
    // Checked before any comparison, so a change of access is reported even when both results hold
    // the same assets.
    if (before->accessRevision() != after->accessRevision()) {
        details.hasIncrementalChanges = false;
        return details;
    }

    for (std::size_t index = 0; index < before->count(); ++index) {
        if (!after->contains((*before)[index]->localIdentifier)) {
            details.removedIndexes.push_back(index);
            details.removedObjects.push_back((*before)[index]);
        }
    }
    std::vector<Common> common;
    for (std::size_t index = 0; index < after->count(); ++index) {
        const AssetRef& asset = (*after)[index];
        const auto previous = before->indexOf(asset->localIdentifier);
        if (!previous) {
            details.insertedIndexes.push_back(index);
            details.insertedObjects.push_back(asset);
            continue;
        }
        common.push_back({*previous, index});
        const AssetRef& old = (*before)[*previous];
        // Comparing pointers first spares the field comparison when both results share a snapshot.
        if (old != asset && *old != *asset) {
            details.changedIndexes.push_back(index);
            details.changedObjects.push_back(asset);
        }
    }
    // Shifts caused by removals or insertions are no moves: from A, B, C to B, C the `before`
    // indexes are 1, 2, still ascending.
    const std::vector<bool> stays = staying(common);
    for (std::size_t i = 0; i < common.size(); ++i) {
        if (!stays[i]) {
            details.moves.push_back({common[i].before, common[i].after});
        }
    }

    if (details.removedIndexes.empty() && details.insertedIndexes.empty() && details.changedIndexes.empty() &&
        details.moves.empty()) {
        return std::nullopt;
    }
    return details;
}

} // namespace tavrin::photostore
