/*
 * Waits until a newly saved photo has its own settled tile in the grid. The library is refreshed
 * and the photo resolved first; then the loop polls until the tile rests, the caller stops it or
 * the time is up.
 */
#include "GalleryCaptureTiles.h"

namespace tavrin::app {

std::optional<double> GalleryCaptureTiles::gridWidth() const {
    if (!gallery_.grid() || gallery_.bounds().isEmpty()) {
        return std::nullopt;
    }
    return gallery_.bounds().width();
}

bool GalleryCaptureTiles::listed(const QString& assetID) const {
    const photos::TavrinPhotos* photos = gallery_.photos();
    return photos != nullptr && photos->assets().contains(assetID);
}

Task<CaptureTiles::Wait> GalleryCaptureTiles::awaitTile(QString assetID, std::function<bool()> stop,
                                                        CancellationToken token) {
    if (photos::TavrinPhotos* photos = gallery_.photos()) {
        auto refreshing = photos->refreshAndWait();
        co_await std::move(refreshing);
    }
    // While items arrive the library's new list is held back: the photo is found by its identifier and
    // shown like an arrived one.
    if (photos::TavrinPhotos* photos = gallery_.photos()) {
        auto confirming = photos->resolveArrivals({assetID}, token);
        co_await std::move(confirming);
    }
    // Taken after both awaits, so a slow refresh uses up none of the 2 seconds.
    const double start = scheduler_.clock().mediaTime();
    while (!token.isCancelled() && !stop()) {
        if (listed(assetID)) {
            if (!gallery_.grid()) {
                co_return Wait::Done; // no grid on screen: nothing to wait for
            }
            gallery::TileLocations& tiles = gallery_.tiles();
            if (!tiles.frame(assetID, gallery_.bounds())) {
                tiles.scrollToNewest(false);
            }
            if (tiles.settledFrame(assetID)) {
                co_return Wait::Done;
            }
        }
        // Checked after the look, so even a late pass examines the tile once before giving up.
        if (scheduler_.clock().mediaTime() >= start + kWait) {
            break;
        }
        // A cancelled sleep is swallowed here; the loop condition then ends the wait, which
        // returns Done instead of throwing.
        try {
            co_await sleepFor(scheduler_, kPoll, token);
        } catch (const CancellationError&) {
        }
    }
    // NotListed is left for a timeout with the photo still absent; one listed but not settled
    // gives Done.
    co_return token.isCancelled() || stop() || listed(assetID) ? Wait::Done : Wait::NotListed;
}

} // namespace tavrin::app
