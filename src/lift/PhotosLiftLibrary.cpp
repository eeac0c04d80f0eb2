#include "PhotosLiftLibrary.h"

namespace tavrin::lift {

photostore::AssetRef PhotosLiftLibrary::asset(const QString& localIdentifier) const {
    const auto& assets = photos_.assets();
    const auto index = assets.indexOf(localIdentifier);
    return index ? assets[*index] : nullptr;
}

void PhotosLiftLibrary::requestImage(const photostore::AssetRef& asset, int pixelLimit, std::function<void(QImage)> done) {
    store_.requestImage(asset, QSize(pixelLimit, pixelLimit), photostore::ContentMode::AspectFit,
                        lifetime_.guard([done = std::move(done)](QImage image, photostore::ImageResultInfo info) {
                            done(info.cancelled || info.error ? QImage() : std::move(image));
                        }));
}

void PhotosLiftLibrary::requestPng(const photostore::AssetRef& asset, int pixelLimit,
                                   std::function<void(photos::PngPhotoPreview::Outcome)> done) {
    photos::PngPhotoPreview::request(store_, decoder_, asset, pixelLimit, lifetime_.guard(std::move(done)));
}

} // namespace tavrin::lift
