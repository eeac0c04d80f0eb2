/*
 * Rebuilds the item list of a drag's live preview when the stack has outgrown it. Items already
 * listed are carried over, new ones are added without a picture, and PreviewImages is then asked
 * for the missing pictures.
 */
#include "StackTracker.h"

#include "photos/PhotoAssets.h"

#include <QHash>

namespace tavrin::lift {

using link::TavrinFilePreview;

QString StackTracker::itemName(const photostore::Asset& asset) {
    const auto* original = photos::originalMediaResource(asset);
    return original != nullptr && !original->originalFilename.isEmpty() ? original->originalFilename
                                                                         : QStringLiteral("Photo");
}

void StackTracker::track(const Lift& lift, const photostore::AssetRef& primary, LiftLink& link) {
    const auto& preview = link.localFilePreview();
    // Only counts are compared, which keeps repeated calls cheap: a stack of three is complete at
    // four items, the lead included. A preview with another ID belongs to a different drag.
    if (!link.supportsBatches() || lift.stack.empty() || !preview || preview->id != lift.id ||
        preview->items.size() == lift.stack.size() + 1) {
        return;
    }
    QHash<QUuid, TavrinFilePreview::Item> existing;
    for (const auto& item : preview->items) {
        existing.insert(item.id, item);
    }
    std::vector<TavrinFilePreview::Item> items;
    // The lead's item uses the lift's ID and takes over the main picture, which may have arrived
    // before there was a list.
    items.push_back(existing.contains(lift.id)
                        ? existing.value(lift.id)
                        : TavrinFilePreview::Item{lift.id, itemName(*primary), true, preview->image});
    std::vector<const StackPhoto*> fresh;
    for (const auto& photo : lift.stack) {
        if (existing.contains(photo.id)) {
            items.push_back(existing.value(photo.id));
        } else {
            items.push_back({photo.id, itemName(*photo.asset), true, std::nullopt});
            fresh.push_back(&photo);
        }
    }
    // The list goes out first, so that each item exists by the time its picture is delivered under
    // its ID.
    link.setFilePreviewItems(items, lift.id);
    for (const auto* photo : fresh) {
        images_.preparePreview(photo->asset, photo->image, lift.id, link, photo->id);
    }
}

} // namespace tavrin::lift
