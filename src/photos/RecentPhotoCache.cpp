/*
 * Keeps encoded thumbnails of the newest assets and publishes them as a list. updateCandidates()
 * decides which pairs of id and modification date count; cacheThumbnail() encodes an image on
 * encoder_ and stores the result back on the main thread if it is still wanted. Both lead to a
 * delayed save(), which builds the list in candidate order and goes on only if it differs from the
 * last one published.
 */
#include "RecentPhotoCache.h"

#include "platform/images/ImageBytes.h"
#include "platform/runtime/MainThread.h"

#include <algorithm>

namespace tavrin::photos {

RecentPhotoCache::RecentPhotoCache(RecentPhotoDisk& disk, Scheduler& scheduler, Hooks hooks)
    : disk_(disk), scheduler_(scheduler), hooks_(std::move(hooks)) {}

void RecentPhotoCache::restore(const RecentPhotos& recent) {
    // Counts as already published, so a first save with the same content neither publishes nor
    // writes it again.
    published_ = recent;
    thumbnails_.clear();
    for (const RecentPhoto& photo : recent.thumbnails) {
        thumbnails_.insert(photo.record.id, photo);
    }
}

void RecentPhotoCache::reset() {
    pendingSave_.cancel();
    // Without candidates needsThumbnail() answers no, so nothing is encoded until
    // updateCandidates() has run again.
    newest_.clear();
    thumbnails_.clear();
    encoding_.clear();
    lifetime_.renew(); // encodings in flight are dropped
    published_ = {};
}

RecentPhotoCache::Candidate RecentPhotoCache::candidateOf(const photostore::Asset& asset) {
    return {asset.localIdentifier, asset.modificationDate};
}

bool RecentPhotoCache::isCandidate(const Candidate& candidate) const {
    return std::find(newest_.begin(), newest_.end(), candidate) != newest_.end();
}

void RecentPhotoCache::updateCandidates(const PhotoAssets& assets) {
    // The newest assets are at the end: with 100 assets and a capacity of 27, indices 73 to 99 are
    // taken. The inner minimum keeps the unsigned subtraction from wrapping when there are fewer
    // assets than that.
    const std::size_t start = assets.count() - std::min(assets.count(), std::size_t(capacity_));
    newest_.clear();
    for (std::size_t index = start; index < assets.count(); ++index) {
        newest_.push_back(candidateOf(*assets[index]));
    }
    for (auto it = thumbnails_.begin(); it != thumbnails_.end();) {
        // The date has to match as well as the id, so an asset modified since loses its old
        // thumbnail.
        it = isCandidate({it.key(), it->record.modified}) ? std::next(it) : thumbnails_.erase(it);
    }
    saveSoon();
}

std::optional<QImage> RecentPhotoCache::cachedThumbnail(const photostore::Asset& asset, int pixels) const {
    const auto found = thumbnails_.constFind(asset.localIdentifier);
    if (found == thumbnails_.constEnd() || found->record.modified != asset.modificationDate ||
        !servesPixels(found->record.requestedPixels, pixels)) {
        return std::nullopt;
    }
    return found->image;
}

bool RecentPhotoCache::needsThumbnail(const photostore::Asset& asset, int pixels) const {
    const Candidate candidate = candidateOf(asset);
    if (!hooks_.fullAccess() || !isCandidate(candidate) || encoding_.count(candidate) != 0) {
        return false;
    }
    const auto found = thumbnails_.constFind(asset.localIdentifier);
    // A missing thumbnail, or one without a recorded size, counts as 0. One stored for 200 pixels
    // is enough for a request of 200 but not of 300.
    const int stored = found == thumbnails_.constEnd() ? 0 : found->record.requestedPixels.value_or(0);
    return stored < pixels;
}

void RecentPhotoCache::cacheThumbnail(QImage image, const photostore::Asset& asset, int pixels) {
    if (!needsThumbnail(asset, pixels)) {
        return;
    }
    const Candidate candidate = candidateOf(asset);
    encoding_.insert(candidate);
    auto done = lifetime_.guard([this, candidate, asset, pixels](QByteArray data) {
        // Must come before needsThumbnail(), which refuses a candidate that is still being
        // encoded. That second check drops the result when the asset has left the candidates or
        // full access has gone in the meantime.
        encoding_.erase(candidate);
        if (data.isEmpty() || !needsThumbnail(asset, pixels)) {
            return;
        }
        // Decoded from the encoded bytes, so the image in memory is the one a later read of the
        // file gives.
        QImage decoded = QImage::fromData(data);
        thumbnails_.insert(candidate.first, {{candidate.first, candidate.second, data, pixels}, decoded});
        saveSoon();
    });
    encoder_.post([image = std::move(image), pixels, done = std::move(done)]() mutable {
        QByteArray data = encode(image, pixels);
        postToMain([done = std::move(done), data = std::move(data)]() mutable { done(std::move(data)); });
    });
}

QByteArray RecentPhotoCache::encode(const QImage& image, int pixels) {
    // A request for 200 pixels still aims at 660, so 3000 x 2000 becomes 660 x 440. An image whose
    // long side is already within the target keeps its size.
    const int target = std::max(pixels, minimumPixels);
    const int longSide = std::max(image.width(), image.height());
    QImage chosen = image;
    if (longSide > target) {
        chosen = image.scaled(image.width() * target / longSide, image.height() * target / longSide,
                              Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return chosen.hasAlphaChannel() ? images::encodedImage(chosen, "PNG") : images::encodedImage(chosen, "JPEG", 84);
}

void RecentPhotoCache::saveSoon() {
    // Replacing the handle cancels the save scheduled before: a burst saves once.
    pendingSave_ = scheduler_.after(saveDelay, lifetime_.guard([this] { save(); }));
}

void RecentPhotoCache::save() {
    RecentPhotos next{{}, hooks_.assetCount()};
    // Follows the order of newest_, as the hash has none of its own; candidates without a
    // thumbnail yet are left out.
    for (const Candidate& candidate : newest_) {
        const auto found = thumbnails_.constFind(candidate.first);
        if (found != thumbnails_.constEnd()) {
            next.thumbnails.push_back(*found);
        }
    }
    if (next.snapshot() == published_.snapshot()) {
        return;
    }
    published_ = next;
    hooks_.publish(next);
    // No file is made for a library that is not fully readable.
    if (hooks_.fullAccess()) {
        disk_.write(next.snapshot());
    }
}

} // namespace tavrin::photos
