/*
 * Brings a picture for a drag's live preview from the app to the link. preparePreview chooses
 * between the picture at hand and a library request, and both ways meet in encodePreview, whose
 * result goes to deliver. The drag's ID travels along through each asynchronous step and is
 * checked against the link when an answer arrives, which is what makes late answers harmless
 * without cancelling them.
 */
#include "PreviewImages.h"

#include "photos/PhotoAssets.h"

#include <algorithm>
#include <variant>

namespace tavrin::lift {

PreviewImages::PreviewImages(LiftLibrary& library, PreviewEncoder& encoder, QString pairingCubeAssetID,
                             QImage cubeArtwork)
    : library_(library), encoder_(encoder), cubeAssetID_(std::move(pairingCubeAssetID)),
      cubeArtwork_(std::move(cubeArtwork)) {}

QImage PreviewImages::previewBitmap(const photostore::Asset& asset, const QImage& fallback) const {
    QImage bitmap = fallback;
    // A given fallback wins over the cached thumbnail whatever its size; preparePreview judges the
    // size later.
    if (bitmap.isNull()) {
        bitmap = library_.cachedThumbnail(asset).value_or(QImage());
    }
    // Without the check for an empty ID, an asset with an empty identifier would pass for the cube
    // when no cube is set.
    if (asset.localIdentifier != cubeAssetID_ || cubeAssetID_.isEmpty()) {
        return bitmap;
    }
    // The library's copy of the cube or its thumbnail may have lost the transparency.
    if (!bitmap.isNull() && bitmap.hasAlphaChannel()) {
        return bitmap;
    }
    // Without artwork the opaque picture is still better than none; it can be null, so callers
    // must check.
    return cubeArtwork_.isNull() ? bitmap : cubeArtwork_;
}

// `asset` must not be null. The callbacks hold `link` by reference and the guard covers only this
// object, so the link has to outlive the pending requests.
void PreviewImages::preparePreview(const photostore::AssetRef& asset, const QImage& fallback, const QUuid& dragID,
                                   LiftLink& link, std::optional<QUuid> itemID) {
    const QImage bitmap = previewBitmap(*asset, fallback);
    const int limit = pixelLimit(link);
    if (photos::isPng(*asset)) {
        // A PNG picture that has an alpha channel is used at any size, even below the limit; only
        // one without it is worth a decode of the file.
        if (!bitmap.isNull() && bitmap.hasAlphaChannel()) {
            encodePreview(bitmap, dragID, itemID, limit, link, true);
        } else {
            fetchPng(asset, bitmap, dragID, link, itemID, limit);
        }
        return;
    }
    // With a limit of 640 an 800 by 600 picture is encoded at once, while a 500 by 400 one is kept
    // as the fallback of a request. With 320 both are encoded at once.
    if (!bitmap.isNull() && std::max(bitmap.width(), bitmap.height()) >= limit) {
        encodePreview(bitmap, dragID, itemID, limit, link, false);
    } else {
        fetch(asset, bitmap, dragID, link, itemID, limit);
    }
}

void PreviewImages::fetch(const photostore::AssetRef& asset, const QImage& fallback, const QUuid& dragID,
                          LiftLink& link, std::optional<QUuid> itemID, int limit) {
    library_.requestImage(asset, limit, lifetime_.guard([this, fallback, dragID, &link, itemID, limit](QImage image) {
        const QImage chosen = image.isNull() ? fallback : image;
        // Checked before encoding to spare the work for an ended drag; deliver checks again
        // because the drag can end during the encoding.
        if (chosen.isNull() || !link.previews(dragID)) {
            return;
        }
        encodePreview(chosen, dragID, itemID, limit, link, false);
    }));
}

void PreviewImages::fetchPng(const photostore::AssetRef& asset, const QImage& fallback, const QUuid& dragID,
                             LiftLink& link, std::optional<QUuid> itemID, int limit) {
    library_.requestPng(asset, limit,
                        lifetime_.guard([this, fallback, dragID, &link, itemID, limit](photos::PngPhotoPreview::Outcome outcome) {
                            if (!link.previews(dragID)) {
                                return;
                            }
                            if (const auto* decoded = std::get_if<photos::PngPhotoPreview::Image>(&outcome)) {
                                encodePreview(decoded->image, dragID, itemID, limit, link, true);
                            } else if (!fallback.isNull()) {
                                // Alpha isn't asked for: preparePreview sends a PNG here only when
                                // its picture is null or has no alpha channel.
                                encodePreview(fallback, dragID, itemID, limit, link, false);
                            }
                        }));
}

void PreviewImages::encodePreview(const QImage& image, const QUuid& dragID, std::optional<QUuid> itemID,
                                  int pixelLimit, LiftLink& link, bool preserveAlpha) {
    encoder_.encode(image, pixelLimit, preserveAlpha,
                    lifetime_.guard([this, dragID, itemID, &link](std::optional<QByteArray> data) {
                        deliver(data, dragID, itemID, link);
                    }));
}

void PreviewImages::deliver(const std::optional<QByteArray>& data, const QUuid& dragID, std::optional<QUuid> itemID,
                            LiftLink& link) {
    // A late result of a drag that ended or was replaced is dropped; the link also keeps only the first
    // picture of each preview and item.
    if (!link.previews(dragID)) {
        return;
    }
    // An item's picture goes to that item alone and leaves the main picture as it is.
    if (itemID) {
        link.setFilePreviewItemImage(data, *itemID, dragID);
        return;
    }
    link.setFilePreviewImage(data, dragID);
    // The first item stands for the held photo when it bears the drag's own ID, and then shares
    // the main picture. If the items are listed only later, StackTracker::track copies the main
    // picture into that item instead, so either order works.
    const auto& preview = link.localFilePreview();
    if (preview && preview->id == dragID && !preview->items.empty() && preview->items.front().id == dragID) {
        link.setFilePreviewItemImage(data, dragID, dragID);
    }
}

} // namespace tavrin::lift
