#pragma once

#include "CollectionView.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tavrin::ui::collection {

// The sections and items a collection shows, by identifier, in order. Identifiers are unique across
// the whole snapshot: an append that would repeat one (already there, or twice in the same call) is
// refused as a whole and answers false.
template <class SectionId, class ItemId, class ItemHash = std::hash<ItemId>> class Snapshot {
public:
    bool appendSections(const std::vector<SectionId>& sections) {
        std::vector<SectionId> added;
        for (const auto& section : sections) {
            if (indexOfSection(section) || std::find(added.begin(), added.end(), section) != added.end()) {
                return false;
            }
            added.push_back(section);
        }
        for (auto& section : added) {
            sections_.push_back({std::move(section), {}});
        }
        return true;
    }

    // Appends to `section`, or to the last section; false also when there is no such section.
    bool appendItems(const std::vector<ItemId>& items, const std::optional<SectionId>& section = std::nullopt) {
        std::optional<int> target = section ? indexOfSection(*section) : lastSection();
        if (!target) {
            return false;
        }
        std::unordered_map<ItemId, IndexPath, ItemHash> added;
        auto& list = sections_[*target].items;
        int next = static_cast<int>(list.size());
        for (const auto& item : items) {
            if (index_.contains(item) || !added.emplace(item, IndexPath{*target, next++}).second) {
                return false;
            }
        }
        index_.merge(added);
        list.insert(list.end(), items.begin(), items.end());
        return true;
    }

    int numberOfSections() const { return static_cast<int>(sections_.size()); }
    int numberOfItems() const { return static_cast<int>(index_.size()); }
    int numberOfItems(int section) const {
        return section >= 0 && section < numberOfSections() ? static_cast<int>(sections_[section].items.size()) : 0;
    }
    std::vector<SectionId> sectionIdentifiers() const {
        std::vector<SectionId> ids;
        for (const auto& section : sections_) {
            ids.push_back(section.id);
        }
        return ids;
    }
    const std::vector<ItemId>& itemIdentifiers(int section) const { return sections_.at(section).items; }
    std::optional<IndexPath> indexPath(const ItemId& item) const {
        const auto found = index_.find(item);
        return found == index_.end() ? std::nullopt : std::optional<IndexPath>(found->second);
    }
    const ItemId* itemIdentifier(const IndexPath& indexPath) const {
        if (indexPath.section < 0 || indexPath.section >= numberOfSections()) {
            return nullptr;
        }
        const auto& items = sections_[indexPath.section].items;
        return indexPath.item >= 0 && indexPath.item < static_cast<int>(items.size()) ? &items[indexPath.item]
                                                                                       : nullptr;
    }

    friend bool operator==(const Snapshot& a, const Snapshot& b) { return a.sections_ == b.sections_; }

private:
    struct Section {
        SectionId id;
        std::vector<ItemId> items;
        friend bool operator==(const Section&, const Section&) = default;
    };

    std::optional<int> indexOfSection(const SectionId& id) const {
        for (int i = 0; i < numberOfSections(); ++i) {
            if (sections_[i].id == id) {
                return i;
            }
        }
        return std::nullopt;
    }
    std::optional<int> lastSection() const {
        return sections_.empty() ? std::nullopt : std::optional<int>(numberOfSections() - 1);
    }

    std::vector<Section> sections_;
    std::unordered_map<ItemId, IndexPath, ItemHash> index_;
};

// A data source that shows snapshots. apply() moves the view from the snapshot it shows to a new one:
// cells of items that stay are kept (and animated to their new places when asked), cells of items that
// left go back to their pools, and the completion runs after the update. The cell provider configures
// a cell it dequeues from the view for an item. The data source must outlive its view's use of it.
template <class SectionId, class ItemId, class ItemHash = std::hash<ItemId>>
class DiffableDataSource final : public CollectionDataSource {
public:
    using SnapshotType = Snapshot<SectionId, ItemId, ItemHash>;
    using CellProvider = std::function<CollectionCell&(CollectionView&, const IndexPath&, const ItemId&)>;

    DiffableDataSource(CollectionView& view, CellProvider provider) : view_(view), provider_(std::move(provider)) {
        view_.setDataSource(this);
    }
    ~DiffableDataSource() override { view_.setDataSource(nullptr); }
    DiffableDataSource(const DiffableDataSource&) = delete;
    DiffableDataSource& operator=(const DiffableDataSource&) = delete;

    const SnapshotType& snapshot() const { return snapshot_; }

    void apply(SnapshotType snapshot, bool animating, std::function<void()> completion = {}) {
        SnapshotType before = std::exchange(snapshot_, std::move(snapshot));
        std::vector<int> counts;
        for (int section = 0; section < snapshot_.numberOfSections(); ++section) {
            counts.push_back(snapshot_.numberOfItems(section));
        }
        const auto moved = [&](const IndexPath& old) -> std::optional<IndexPath> {
            const ItemId* item = before.itemIdentifier(old);
            return item ? snapshot_.indexPath(*item) : std::nullopt;
        };
        view_.performUpdates(std::move(counts), moved, animating, std::move(completion));
    }

    // The same as apply() with the current snapshot and `items` appended to its last section, without
    // building the whole snapshot again: what a long list gains at its end costs what is added, not the
    // list's length. False, and nothing changes, when an item is there already.
    bool applyAppending(const std::vector<ItemId>& items, bool animating,
                        std::function<void()> completion = {}) {
        if (!snapshot_.appendItems(items)) {
            return false;
        }
        std::vector<int> counts;
        for (int section = 0; section < snapshot_.numberOfSections(); ++section) {
            counts.push_back(snapshot_.numberOfItems(section));
        }
        // The items shown before keep their index paths.
        const auto moved = [](const IndexPath& old) -> std::optional<IndexPath> { return old; };
        view_.performUpdates(std::move(counts), moved, animating, std::move(completion));
        return true;
    }

    std::optional<IndexPath> indexPath(const ItemId& item) const { return snapshot_.indexPath(item); }
    const ItemId* itemIdentifier(const IndexPath& indexPath) const { return snapshot_.itemIdentifier(indexPath); }

    int numberOfSections(const CollectionView&) const override { return snapshot_.numberOfSections(); }
    int numberOfItems(const CollectionView&, int section) const override { return snapshot_.numberOfItems(section); }
    CollectionCell& cellForItem(CollectionView& view, const IndexPath& indexPath) override {
        return provider_(view, indexPath, *snapshot_.itemIdentifier(indexPath));
    }

private:
    CollectionView& view_;
    CellProvider provider_;
    SnapshotType snapshot_;
};

} // namespace tavrin::ui::collection
