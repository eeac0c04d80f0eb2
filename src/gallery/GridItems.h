#pragma once

#include "GalleryCaptureSlot.h"
#include "photos/PhotoAssets.h"
#include "photos/RecentPhotos.h"

#include <QHash>
#include <QImage>
#include <QSet>
#include <QStringList>
#include <optional>
#include <vector>

namespace tavrin::gallery {

// The grid's item list and what it was built from: the library list, the capture placeholders and the
// cached recent thumbnails last applied. A capture keeps its placeholder's item identifier once its
// asset is in the library, so the same tile stays in place.
//
// Item identifiers are asset identifiers or capture item identifiers. The asset key of an item is the
// asset its capture became, else the item itself; the item of an asset is the capture it came from,
// else the asset itself.
class GridItems {
public:
    struct Inputs {
        photos::PhotoAssets assets;
        std::vector<GalleryCaptureSlot> captureSlots;
        std::vector<photos::RecentPhoto> cachedPhotos;
    };

    // What a new set of inputs means for the grid.
    struct Update {
        enum class Kind {
            // Same list, slots and cached images: nothing to do.
            Unchanged,
            // The inputs changed but give the item list already applied.
            SameItems,
            // A new item list to apply (see items()).
            NewItems,
        };
        Kind kind = Kind::Unchanged;
        // The library list is another one than before.
        bool newList = false;
        // No placeholder was added; none disappeared.
        bool noSlotAdded = true;
        bool noSlotRemoved = true;
        // NewItems that are the items before with more after them: how many there were before.
        std::optional<qsizetype> appendedAfter;
        // The library list given before, when another one took its place.
        std::optional<photos::PhotoAssets> replacedList;
    };

    // Takes the inputs in, builds the item list; Unchanged leaves everything as it was.
    Update update(const Inputs& inputs);

    const photos::PhotoAssets& assets() const { return assets_; }
    const QStringList& items() const { return items_; }
    const std::vector<GalleryCaptureSlot>& captureSlots() const { return slots_; }
    // The cached recent image of an asset id, null when there is none.
    QImage cachedImage(const QString& assetID) const { return cache_.value(assetID); }

    QString assetKey(const QString& item) const { return assetIDsByCapture_.value(item, item); }
    QString item(const QString& assetID) const { return captureIDsByAsset_.value(assetID, assetID); }
    // The thumbnail of the placeholder whose item this is; null otherwise.
    QImage slotThumbnail(const QString& item) const;
    // The library asset an item shows, or none (a placeholder, a cached substitute).
    photostore::AssetRef asset(const QString& item) const;

private:
    photos::PhotoAssets assets_;
    std::vector<GalleryCaptureSlot> slots_;
    QHash<QString, QImage> cache_;
    QStringList items_;
    QHash<QString, QString> captureIDsByAsset_;
    QHash<QString, QString> assetIDsByCapture_;
};

// The identifiers of `photos` in order, each once: a repeated identifier stands where its last entry
// does, the entry whose image the cache keeps.
QStringList cachedPhotoIDs(const std::vector<photos::RecentPhoto>& photos);

} // namespace tavrin::gallery
