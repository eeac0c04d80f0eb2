#pragma once

#include "LiftServices.h"
#include "photos/TavrinPhotos.h"
#include "platform/runtime/Lifetime.h"
#include "platform/runtime/SerialExecutor.h"

namespace tavrin::lift {

// The application's photo library as a lift uses it, once the library has opened (before, it has no
// photos and no pictures). A request answered after the adapter went is dropped. Main thread; the model
// and the store outlive it.
class PhotosLiftLibrary final : public LiftLibrary {
public:
    using Photos = std::function<photos::TavrinPhotos*()>;
    using Store = std::function<photostore::PhotoStore*()>;

    PhotosLiftLibrary(Photos photos, Store store) : photos_(std::move(photos)), store_(std::move(store)) {}

    photostore::AssetRef asset(const QString& localIdentifier) const override;
    std::optional<QImage> cachedThumbnail(const photostore::Asset& asset) const override;
    void requestImage(const photostore::AssetRef& asset, int pixelLimit, std::function<void(QImage)> done) override;
    void requestPng(const photostore::AssetRef& asset, int pixelLimit,
                    std::function<void(photos::PngPhotoPreview::Outcome)> done) override;
    Task<> deleteFromLibrary(QStringList localIdentifiers) override;
    Task<> refreshAndWait() override;
    Task<std::optional<double>> send(std::vector<photostore::AssetRef> assets, std::vector<QUuid> previewIDs,
                                     photos::PhotoSendLink& link, photos::PhotoSender::Acknowledge acknowledge,
                                     CancellationToken token) override;

private:
    Photos photos_;
    Store store_;
    Lifetime lifetime_;
    // Last: the decodes posted to it finish before the rest goes.
    SerialExecutor decoder_{"lift-png-previews"};
};

} // namespace tavrin::lift
