#pragma once

#include "LiftServices.h"
#include "photos/TavrinPhotos.h"
#include "platform/runtime/Lifetime.h"
#include "platform/runtime/SerialExecutor.h"

namespace tavrin::lift {

// The application's photo library as a lift uses it. A request answered after the adapter went is
// dropped. Main thread; the model and the store outlive it.
class PhotosLiftLibrary final : public LiftLibrary {
public:
    PhotosLiftLibrary(photos::TavrinPhotos& photos, photostore::PhotoStore& store) : photos_(photos), store_(store) {}

    photostore::AssetRef asset(const QString& localIdentifier) const override;
    std::optional<QImage> cachedThumbnail(const photostore::Asset& asset) const override {
        return photos_.cachedThumbnail(asset, 0);
    }
    void requestImage(const photostore::AssetRef& asset, int pixelLimit, std::function<void(QImage)> done) override;
    void requestPng(const photostore::AssetRef& asset, int pixelLimit,
                    std::function<void(photos::PngPhotoPreview::Outcome)> done) override;
    Task<> deleteFromLibrary(QStringList localIdentifiers) override {
        return photos_.deleteFromLibrary(std::move(localIdentifiers));
    }
    Task<> refreshAndWait() override { return photos_.refreshAndWait(); }
    Task<std::optional<double>> send(std::vector<photostore::AssetRef> assets, std::vector<QUuid> previewIDs,
                                     photos::PhotoSendLink& link, photos::PhotoSender::Acknowledge acknowledge,
                                     CancellationToken token) override {
        return photos_.send(std::move(assets), std::move(previewIDs), link, std::move(acknowledge), std::move(token));
    }

private:
    photos::TavrinPhotos& photos_;
    photostore::PhotoStore& store_;
    Lifetime lifetime_;
    // Last: the decodes posted to it finish before the rest goes.
    SerialExecutor decoder_{"lift-png-previews"};
};

} // namespace tavrin::lift
