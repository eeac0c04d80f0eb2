/*
 * Passes a lift's requests on to the photo model and the picture store, which it asks for anew on
 * each call because either can be null. What a null one leads to depends on the request: an empty
 * result, an exception, an immediate finish or no answer at all. Picture callbacks go through the
 * lifetime guard, so they don't reach a receiver once the adapter is gone.
 */
#include "PhotosLiftLibrary.h"

#include "link/transfer/FileTransferError.h"

namespace tavrin::lift {

photostore::AssetRef PhotosLiftLibrary::asset(const QString& localIdentifier) const {
    auto* photos = photos_();
    if (photos == nullptr) {
        return nullptr;
    }
    const auto& assets = photos->assets();
    // An identifier the model doesn't list gives the same null as a missing model, so callers
    // handle one case.
    const auto index = assets.indexOf(localIdentifier);
    return index ? assets[*index] : nullptr;
}

std::optional<QImage> PhotosLiftLibrary::cachedThumbnail(const photostore::Asset& asset) const {
    auto* photos = photos_();
    return photos != nullptr ? photos->cachedThumbnail(asset, 0) : std::nullopt;
}

Task<> PhotosLiftLibrary::deleteFromLibrary(QStringList localIdentifiers) {
    auto* photos = photos_();
    if (photos == nullptr) {
        // Thrown, not skipped, so that the caller can't take a deletion that never began for a
        // success.
        throw photos::DeletionFailure(photos::DeletionError::NoAccess);
    }
    co_await photos->deleteFromLibrary(std::move(localIdentifiers));
}

Task<> PhotosLiftLibrary::refreshAndWait() {
    if (auto* photos = photos_()) {
        co_await photos->refreshAndWait();
    }
}

Task<std::optional<double>> PhotosLiftLibrary::send(std::vector<photostore::AssetRef> assets, std::vector<QUuid> previewIDs,
                                                    photos::PhotoSendLink& link, photos::PhotoSender::Acknowledge acknowledge,
                                                    CancellationToken token) {
    auto* photos = photos_();
    if (photos == nullptr) {
        // The model's own result may be an empty optional, so a missing model is told apart by an
        // exception.
        throw link::FileTransferFailure(link::FileTransferError::ReadFailed);
    }
    co_return co_await photos->send(std::move(assets), std::move(previewIDs), link, std::move(acknowledge),
                                    std::move(token));
}

void PhotosLiftLibrary::requestImage(const photostore::AssetRef& asset, int pixelLimit, std::function<void(QImage)> done) {
    auto* store = store_();
    // `done` is dropped uncalled here, so a caller must not depend on an answer.
    if (store == nullptr) {
        return;
    }
    store->requestImage(asset, QSize(pixelLimit, pixelLimit), photostore::ContentMode::AspectFit,
                        lifetime_.guard([done = std::move(done)](QImage image, photostore::ImageResultInfo info) {
                            // A picture that comes with an error or a cancellation is discarded;
                            // the null image makes PreviewImages::fetch turn to its fallback.
                            done(info.cancelled || info.error ? QImage() : std::move(image));
                        }));
}

void PhotosLiftLibrary::requestPng(const photostore::AssetRef& asset, int pixelLimit,
                                   std::function<void(photos::PngPhotoPreview::Outcome)> done) {
    auto* store = store_();
    if (store == nullptr) {
        return;
    }
    // The outcome is passed on unchanged, so the receiver itself tells a decoded picture from the
    // other results.
    photos::PngPhotoPreview::request(*store, decoder_, asset, pixelLimit, lifetime_.guard(std::move(done)));
}

} // namespace tavrin::lift
