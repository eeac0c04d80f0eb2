/*
 * Builds the grid's item list from the library, the capture placeholders and the recent cache, and
 * tells the caller how it differs from the list before. update() does the work and stores its
 * inputs for the next comparison; the lookups then translate between items and assets through two
 * maps that it fills.
 */
#include "GridItems.h"

#include <algorithm>

namespace tavrin::gallery {

namespace {

// A repeated identifier keeps its last image, since insert() replaces the earlier one.
QHash<QString, QImage> cacheOf(const std::vector<photos::RecentPhoto>& photos) {
    QHash<QString, QImage> cache;
    for (const photos::RecentPhoto& photo : photos) {
        cache.insert(photo.record.id, photo.image);
    }
    return cache;
}

// Images are compared as objects: the same decoded picture, not equal pixels.
bool sameImages(const QHash<QString, QImage>& a, const QHash<QString, QImage>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (auto entry = a.cbegin(); entry != a.cend(); ++entry) {
        const auto other = b.constFind(entry.key());
        if (other == b.cend() || other->cacheKey() != entry->cacheKey()) {
            return false;
        }
    }
    return true;
}

QSet<QString> itemIDsOf(const std::vector<GalleryCaptureSlot>& slots) {
    QSet<QString> ids;
    for (const GalleryCaptureSlot& slot : slots) {
        ids.insert(slot.itemID());
    }
    return ids;
}

} // namespace

// The first pass notes the last index of each identifier, the second keeps only the entries at
// those indexes: A, B, A gives B, A.
QStringList cachedPhotoIDs(const std::vector<photos::RecentPhoto>& photos) {
    QHash<QString, std::size_t> last;
    for (std::size_t index = 0; index < photos.size(); ++index) {
        last.insert(photos[index].record.id, index);
    }
    QStringList ids;
    for (std::size_t index = 0; index < photos.size(); ++index) {
        if (last.value(photos[index].record.id) == index) {
            ids.append(photos[index].record.id);
        }
    }
    return ids;
}

GridItems::Update GridItems::update(const Inputs& inputs) {
    QHash<QString, QImage> cache = cacheOf(inputs.cachedPhotos);
    // Lists are told apart by revision alone, without comparing their photos.
    const bool sameList = inputs.assets.revision() == assets_.revision();
    if (sameList && inputs.captureSlots == slots_ && sameImages(cache, cache_)) {
        return {};
    }
    const QSet<QString> oldSlots = itemIDsOf(slots_);
    const QSet<QString> newSlots = itemIDsOf(inputs.captureSlots);
    // Needs the old slots, so it comes before slots_ is replaced. Going from slots {a, b} to {a}
    // gives noSlotAdded true and noSlotRemoved false.
    Update update{Update::Kind::SameItems, !sameList, oldSlots.contains(newSlots), newSlots.contains(oldSlots)};

    if (!sameList) {
        // The old list is moved out to the caller, who decides when it goes.
        update.replacedList = std::exchange(assets_, inputs.assets);
    }
    slots_ = inputs.captureSlots;
    cache_ = std::move(cache);

    // Once a capture's asset is listed, the asset keeps the capture's tile; entries are only added.
    for (const GalleryCaptureSlot& slot : slots_) {
        const auto saved = slot.savedAssetID();
        if (saved && assets_.contains(*saved)) {
            captureIDsByAsset_.insert(*saved, slot.itemID());
            assetIDsByCapture_.insert(slot.itemID(), *saved);
        }
    }

    // Until the library is fetched the recent cache stands in for it.
    QStringList list = slots_.empty() && !assets_.result() ? cachedPhotoIDs(inputs.cachedPhotos)
                                                           : assets_.identifiers();
    // A photo that came from a capture appears under the capture's identifier, even after its slot
    // is gone, because the map entries stay.
    if (!captureIDsByAsset_.isEmpty()) {
        for (QString& id : list) {
            id = item(id);
        }
    }
    // Placeholders whose asset is not listed yet follow every library item, in slot order.
    for (const GalleryCaptureSlot& slot : slots_) {
        // A slot whose asset is listed already has its item from the loop above; adding it again
        // would show the photo twice.
        if (!assets_.contains(assetKey(slot.itemID()))) {
            list.append(slot.itemID());
        }
    }
    if (list != items_) {
        // The same identifiers are mostly the very same strings: compared by their data first.
        const auto same = [](const QString& a, const QString& b) { return a.isSharedWith(b) || a == b; };
        // The size check must come first, as std::equal reads as many entries from the new list as
        // the old one has. Three items growing to five with the same first three give
        // appendedAfter 3.
        if (list.size() > items_.size() && std::equal(items_.cbegin(), items_.cend(), list.cbegin(), same)) {
            update.appendedAfter = items_.size();
        }
        items_ = std::move(list);
        update.kind = Update::Kind::NewItems;
    }
    return update;
}

QImage GridItems::slotThumbnail(const QString& item) const {
    for (const GalleryCaptureSlot& slot : slots_) {
        if (slot.itemID() == item) {
            return slot.thumbnail;
        }
    }
    return {};
}

// Goes through the capture map, so a placeholder's item finds its photo once that is listed, and
// gives null until then.
photostore::AssetRef GridItems::asset(const QString& item) const {
    const auto position = assets_.indexOf(assetKey(item));
    return position ? assets_[*position] : nullptr;
}

} // namespace tavrin::gallery
