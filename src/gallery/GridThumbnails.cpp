/*
 * Loads grid thumbnails through a library and keeps the finished ones in memory. A load passes the
 * prepared and library caches first, then becomes a recorded request; its answer is checked
 * against that record and ends in store(), in another request, or in markUnavailable(). The
 * request table is the shared state that ties this together: removing a record is what makes a
 * later answer count for nothing. Pre-caching by warm() runs beside it and keeps its own table of
 * assets.
 */
#include "GridThumbnails.h"

#include "photos/PhotoAssets.h"

#include <algorithm>
#include <cmath>
#include <variant>

namespace tavrin::gallery {

using photostore::Asset;
using photostore::AssetRef;

namespace {

// PNG thumbnails for tiles smaller than this keep up to this long side, so a tall image is still sharp
// across a tile's width.
constexpr int kPngLongSide = 660;

// Scales the long side so that the short side still reaches the target: a 1000 by 3000 image at
// target 200 gets 600, while 1000 by 4000 would need 800 and is held to 660. An empty size has
// ratio 0 and falls back to the target.
int pngPixelLimit(QSize pixelSize, int target) {
    if (target >= kPngLongSide) {
        return target;
    }
    const double longSide = std::max(pixelSize.width(), pixelSize.height());
    const double ratio = longSide / std::max(std::min(pixelSize.width(), pixelSize.height()), 1);
    const double limit = std::min(ratio >= 1 ? target * ratio : double(target), double(kPngLongSide));
    return int(std::ceil(limit));
}

qint64 costOf(const QImage& image) {
    return qint64(image.bytesPerLine()) * image.height();
}

} // namespace

GridThumbnails::GridThumbnails(photos::TavrinPhotos& photos)
    : ownLibrary_(std::make_unique<PhotoLibraryThumbnails>(photos)), library_(*ownLibrary_) {}

GridThumbnails::GridThumbnails(ThumbnailLibrary& library) : library_(library) {}

GridThumbnails::~GridThumbnails() {
    resetRequests();
}

// The identifier alone is not enough: after a cancel and a new request for the same asset, an old
// answer finds a record but not its own token.
bool GridThumbnails::isCurrent(const QString& localIdentifier, const QUuid& token) const {
    const auto found = requests_.constFind(localIdentifier);
    return found != requests_.constEnd() && found->token == token;
}

std::optional<GridThumbnails::Entry> GridThumbnails::entry(const QString& localIdentifier) const {
    const Entry* found = prepared_.find(localIdentifier);
    return found ? std::optional(*found) : std::nullopt;
}

bool GridThumbnails::hasCurrentEntry(const Asset& asset) const {
    const Entry* found = prepared_.find(asset.localIdentifier);
    return found && found->modified == asset.modificationDate;
}

void GridThumbnails::load(const AssetRef& asset, bool visible) {
    const QString& id = asset->localIdentifier;
    // A request made for an older modification date would otherwise block the new one, since
    // request() refuses an asset that already has a record.
    if (const auto found = requests_.constFind(id);
        found != requests_.constEnd() && found->modified != asset->modificationDate) {
        cancelRequest(id);
    }
    if (hasCurrentEntry(*asset) || library_.cachedThumbnail(*asset, pixels())) {
        return;
    }
    // The first attempt stays local. The network is allowed at once only for a visible tile whose
    // asset was given up before.
    request(asset, visible && unavailable_.contains(id), true);
}

void GridThumbnails::request(const AssetRef& asset, bool network, bool preferPng) {
    const QString& id = asset->localIdentifier;
    if (pixels() <= 0 || requests_.contains(id)) {
        return;
    }
    const QUuid token = QUuid::createUuid();
    photostore::RequestId requestId = 0;
    if (preferPng && photos::isPng(*asset)) {
        requestId = library_.requestPng(
            asset, pngPixelLimit(asset->pixelSize, pixels()), network,
            lifetime_.guard([this, asset, token](photos::PngPhotoPreview::Outcome outcome) {
                receivePng(std::move(outcome), asset, token);
            }));
    } else {
        requestId = library_.requestImage(
            asset, target_, network,
            lifetime_.guard([this, asset, token](std::optional<QImage> image, bool cancelled) {
                receive(std::move(image), cancelled, asset, token);
            }));
    }
    // The record is written after the library returns its id, so answers have to come on a later
    // turn; one given inside the call would find no record and be ignored.
    requests_.insert(id, {requestId, token, network, asset->modificationDate});
}

void GridThumbnails::receive(std::optional<QImage> image, bool cancelled, const AssetRef& asset,
                             QUuid token) {
    const QString& id = asset->localIdentifier;
    if (!isCurrent(id, token)) {
        return;
    }
    // A cancelled request is neither retried nor marked unavailable, so a later load starts
    // afresh.
    if (cancelled) {
        requests_.remove(id);
        return;
    }
    if (!image || image->isNull()) {
        // Read before the record goes, because retry() needs to know which kind of attempt failed.
        const bool networkAllowed = requests_.value(id).networkAllowed;
        requests_.remove(id);
        retry(asset, networkAllowed, false);
        return;
    }
    // The record stays during preparation, which keeps a second load from starting the same work
    // and lets a cancel in the meantime discard the prepared picture.
    library_.prepareForDisplay(std::move(*image), lifetime_.guard([this, asset, token](QImage prepared) {
        if (isCurrent(asset->localIdentifier, token)) {
            store(std::move(prepared), asset);
        }
    }));
}

void GridThumbnails::receivePng(photos::PngPhotoPreview::Outcome outcome, const AssetRef& asset,
                                QUuid token) {
    const QString& id = asset->localIdentifier;
    if (!isCurrent(id, token)) {
        return;
    }
    const bool networkAllowed = requests_.value(id).networkAllowed;
    if (auto* decoded = std::get_if<photos::PngPhotoPreview::Image>(&outcome);
        decoded && !decoded->image.isNull()) {
        store(std::move(decoded->image), asset);
        return;
    }
    // Removed before any follow-up, as request() does nothing while the asset has a record.
    requests_.remove(id);
    if (auto* missing = std::get_if<photos::PngPhotoPreview::Unavailable>(&outcome)) {
        retry(asset, networkAllowed, missing->isInCloud);
    } else if (std::holds_alternative<photos::PngPhotoPreview::Unsupported>(outcome) ||
               std::holds_alternative<photos::PngPhotoPreview::Image>(outcome)) {
        // Not a PNG that decodes after all: the library's own rendering of it.
        request(asset, networkAllowed, false);
    }
}

// Goes to the network only after a local attempt, so the chain ends: local, then network, then
// unavailable. A visible tile always gets the network attempt; one off screen gets it only if the
// picture is in the cloud and the recent cache needs it.
void GridThumbnails::retry(const AssetRef& asset, bool networkAllowed, bool isInCloud) {
    const bool visible = callbacks_.isVisible && callbacks_.isVisible(*asset);
    if (visible) {
        if (networkAllowed) {
            markUnavailable(asset->localIdentifier);
        } else {
            request(asset, true, true);
        }
        return;
    }
    if (isInCloud && !networkAllowed && library_.needsRecentThumbnail(*asset, pixels())) {
        request(asset, true, true);
    } else {
        markUnavailable(asset->localIdentifier);
    }
}

// Not final: the mark makes the next visible load() go straight to the network, and store() or
// resetRequests() lifts it.
void GridThumbnails::markUnavailable(const QString& localIdentifier) {
    unavailable_.insert(localIdentifier);
    if (callbacks_.unavailable) {
        callbacks_.unavailable();
    }
}

void GridThumbnails::store(QImage image, const AssetRef& asset) {
    const QString& id = asset->localIdentifier;
    requests_.remove(id);
    unavailable_.remove(id);
    // Inserted before the callback runs, so a handler that looks up the entry can find the new
    // picture. The cache gets the date of the asset as requested, which hasCurrentEntry() later
    // compares.
    prepared_.insert(id, {image, asset->modificationDate}, costOf(image));
    if (callbacks_.delivered) {
        callbacks_.delivered(asset, image);
    }
    library_.cacheThumbnail(std::move(image), *asset, pixels());
}

void GridThumbnails::cancelRequest(const QString& localIdentifier) {
    const auto found = requests_.constFind(localIdentifier);
    if (found == requests_.constEnd()) {
        return;
    }
    library_.cancel(found->id);
    requests_.erase(found);
}

void GridThumbnails::endDisplaying(const AssetRef& asset) {
    const auto found = requests_.constFind(asset->localIdentifier);
    // Only requests with network access stop here; local ones run on, and cancelPrefetch() handles
    // those.
    if (found != requests_.constEnd() && found->networkAllowed &&
        !library_.needsRecentThumbnail(*asset, pixels())) {
        cancelRequest(asset->localIdentifier);
    }
}

void GridThumbnails::cancelPrefetch(const AssetRef& asset) {
    const auto found = requests_.constFind(asset->localIdentifier);
    if (found == requests_.constEnd() || found->networkAllowed) {
        return;
    }
    if ((callbacks_.isVisible && callbacks_.isVisible(*asset)) ||
        library_.needsRecentThumbnail(*asset, pixels())) {
        return;
    }
    cancelRequest(asset->localIdentifier);
}

std::vector<AssetRef> GridThumbnails::values(const QHash<QString, AssetRef>& assets) {
    return {assets.cbegin(), assets.cend()};
}

// Compares the new set with the last one by identifier and date. Going from A and B to an edited B
// and C adds the edited B and C, removes A and the old B, and leaves only A to have its prefetch
// cancelled. Removal comes first, so stopping the old B cannot follow starting the new one.
void GridThumbnails::warm(const std::vector<AssetRef>& assets) {
    QHash<QString, AssetRef> next;
    std::vector<AssetRef> added;
    for (const AssetRef& asset : assets) {
        next.insert(asset->localIdentifier, asset);
        const AssetRef old = warmed_.value(asset->localIdentifier);
        if (!old || old->modificationDate != asset->modificationDate) {
            added.push_back(asset);
        }
    }
    std::vector<AssetRef> removed;
    std::vector<AssetRef> left;
    for (const AssetRef& old : std::as_const(warmed_)) {
        const AssetRef now = next.value(old->localIdentifier);
        if (!now || now->modificationDate != old->modificationDate) {
            removed.push_back(old);
        }
        if (!now) {
            left.push_back(old);
        }
    }
    if (!removed.empty()) {
        library_.stopCaching(removed, target_);
        for (const AssetRef& asset : left) {
            cancelPrefetch(asset);
        }
    }
    if (!added.empty()) {
        library_.startCaching(added, target_);
    }
    warmed_ = std::move(next);
}

void GridThumbnails::resetRequests() {
    for (const Request& inFlight : std::as_const(requests_)) {
        library_.cancel(inFlight.id);
    }
    if (!warmed_.isEmpty()) {
        // Uses the present target, which matches the size caching began with only if setTarget()
        // has not been called in between; reset before changing the size.
        library_.stopCaching(values(warmed_), target_);
    }
    warmed_.clear();
    requests_.clear();
    unavailable_.clear();
}

} // namespace tavrin::gallery
