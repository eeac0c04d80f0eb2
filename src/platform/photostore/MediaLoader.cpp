/*
 * Produces pictures and original image data for assets from the files in the catalog, with a cache
 * of decoded pictures limited by bytes. A request is answered from the cache or decoded afresh,
 * and only startCaching puts pictures in. The cache map, the order list and the byte count
 * describe the same entries and must change together. They have no lock here, so calls that use
 * them must not overlap. CachingWishes is separate: it records under its own mutex which pictures
 * are still wanted.
 */
#include "MediaLoader.h"

#include "ImageDecoder.h"
#include "MovieReader.h"

#include <algorithm>

namespace tavrin::photostore {
namespace {

// The resource holding an asset's pixels: its first video resource for a video, else its first photo.
const AssetResource* pictureResource(const Asset& asset) {
    const ResourceType wanted =
        asset.mediaType == MediaType::Video ? ResourceType::Video : ResourceType::Photo;
    const auto found =
        std::find_if(asset.resources.begin(), asset.resources.end(),
                     [wanted](const AssetResource& resource) { return resource.type == wanted; });
    return found == asset.resources.end() ? nullptr : &*found;
}

} // namespace

// Decodes without touching the cache. A missing resource and a file that will not open both give
// MissingResource, while unreadable content gives InvalidResource.
std::variant<QImage, PhotoError> MediaLoader::decode(const Asset& asset, QSize target,
                                                     ContentMode mode) const {
    const AssetResource* resource = pictureResource(asset);
    const auto device = resource != nullptr ? catalog_.openResource(resource->storageKey) : nullptr;
    if (!device) {
        return PhotoError::MissingResource;
    }
    if (resource->type == ResourceType::Photo) {
        auto image = ImageDecoder::decode(*device, target, mode);
        if (!image) {
            return PhotoError::InvalidResource;
        }
        return std::move(*image);
    }
    const auto movie = MovieReader::read(*device);
    if (!movie) {
        return PhotoError::InvalidResource;
    }
    // A video is shown by its poster frame, scaled by the same rule as photos and so never
    // enlarged.
    const QSize size = ImageDecoder::scaledSize(movie->posterFrame.size(), target, mode);
    return movie->posterFrame.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

std::variant<QImage, PhotoError> MediaLoader::image(const Asset& asset, QSize target, ContentMode mode) {
    const AssetResource* resource = pictureResource(asset);
    if (resource != nullptr) {
        // The key includes size and mode, so a picture cached for another size is not used. A hit
        // does not change the order of eviction, and a miss is decoded without being kept.
        const auto cached = cache_.constFind(Key{resource->storageKey, target, mode});
        if (cached != cache_.constEnd()) {
            return *cached;
        }
    }
    return decode(asset, target, mode);
}

std::variant<std::pair<QByteArray, QString>, PhotoError> MediaLoader::imageData(const Asset& asset) {
    if (asset.mediaType != MediaType::Image) {
        return PhotoError::RequestNotSupportedForAsset;
    }
    const AssetResource* resource = pictureResource(asset);
    const auto device = resource != nullptr ? catalog_.openResource(resource->storageKey) : nullptr;
    if (!device) {
        return PhotoError::MissingResource;
    }
    // Hands out the stored file unchanged and whole, without decoding, so neither scaling nor the
    // pixel limits apply.
    return std::pair{device->readAll(), resource->typeIdentifier};
}

// Joins the parts into one string, so abc at 300x200 with mode value 0 becomes abc|300x200|0. A
// wish is withdrawn only by the same identifier, size and mode.
QString CachingWishes::key(const QString& localIdentifier, QSize target, ContentMode mode) {
    return QStringLiteral("%1|%2x%3|%4").arg(localIdentifier).arg(target.width()).arg(target.height()).arg(int(mode));
}

void CachingWishes::want(const QString& localIdentifier, QSize target, ContentMode mode) {
    const std::lock_guard lock(mutex_);
    // Wishes are a set and not counted: wanting the same picture twice is undone by one
    // withdrawal.
    wanted_.insert(key(localIdentifier, target, mode));
}

void CachingWishes::withdraw(const QString& localIdentifier, QSize target, ContentMode mode) {
    const std::lock_guard lock(mutex_);
    wanted_.remove(key(localIdentifier, target, mode));
}

void CachingWishes::withdrawAll() {
    const std::lock_guard lock(mutex_);
    wanted_.clear();
}

bool CachingWishes::wanted(const QString& localIdentifier, QSize target, ContentMode mode) const {
    const std::lock_guard lock(mutex_);
    return wanted_.contains(key(localIdentifier, target, mode));
}

void MediaLoader::startCaching(const Asset& asset, QSize target, ContentMode mode) {
    const AssetResource* resource = pictureResource(asset);
    if (resource == nullptr || cache_.contains(Key{resource->storageKey, target, mode})) {
        return;
    }
    auto decoded = decode(asset, target, mode);
    // A failure is dropped here without a trace in the cache; a later image call decodes again and
    // reports it.
    if (auto* image = std::get_if<QImage>(&decoded)) {
        remember(Key{resource->storageKey, target, mode}, std::move(*image));
    }
}

// The key must not be in the cache yet, as startCaching makes sure. Otherwise its bytes would be
// counted twice and its key listed twice.
void MediaLoader::remember(const Key& key, QImage image) {
    cachedBytes_ += image.sizeInBytes();
    cache_.insert(key, std::move(image));
    cacheOrder_.push_back(key);
    // Drops the oldest entries first. With a limit of 100 and pictures of 40, 40 and 30, the total
    // of 110 costs the first one and leaves 70. A picture larger than the whole limit pushes out
    // everything, itself included.
    while (cachedBytes_ > cacheBytes && !cacheOrder_.empty()) {
        cachedBytes_ -= cache_.take(cacheOrder_.front()).sizeInBytes();
        cacheOrder_.pop_front();
    }
}

void MediaLoader::stopCaching(const Asset& asset, QSize target, ContentMode mode) {
    const AssetResource* resource = pictureResource(asset);
    if (resource == nullptr) {
        return;
    }
    const Key key{resource->storageKey, target, mode};
    // Tested first because the picture may never have been cached or may already have been
    // evicted, and then there are no bytes to subtract.
    if (cache_.contains(key)) {
        cachedBytes_ -= cache_.take(key).sizeInBytes();
        cacheOrder_.remove(key);
    }
}

void MediaLoader::stopCachingAll() {
    cache_.clear();
    cacheOrder_.clear();
    cachedBytes_ = 0;
}

} // namespace tavrin::photostore
