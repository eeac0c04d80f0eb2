/*
 * Turns one snapshot of the tab's state into the sets of tiles to hide or dim, the scroll and
 * touch gates, and the overlay. Each call starts from an empty plan and keeps nothing for the
 * next. The order of steps matters near the end, since the overlay is chosen from the cached
 * photos and cell visibility settled just before it.
 */
#include "GalleryGridPlan.h"

#include <QCoreApplication>

namespace tavrin::gallery {

namespace {

// The destination tile of an incoming card stays hidden until the card's landing starts to fade.
QSet<QString> arrivalHidden(const GalleryGridState& state) {
    QSet<QString> hidden;
    for (const link::PreviewArrival& arrival : state.arrivals) {
        const auto landing = state.landings.constFind(arrival.preview.id);
        const bool landed = landing != state.landings.cend();
        if (landed && landing->fadeStartsAt) {
            continue;
        }
        // Without a landing entry only the reveal flag hides the tile; with one, a known frame is
        // enough as well.
        if (arrival.assetID && (arrival.revealsPhotoInGrid || (landed && landing->frame))) {
            hidden.insert(*arrival.assetID);
        }
    }
    return hidden;
}

} // namespace

GalleryGridPlan GalleryGridPlan::of(const GalleryGridState& state) {
    GalleryGridPlan plan;
    const std::vector<QString> lifted = state.lift ? state.lift->liftedAssets() : std::vector<QString>{};
    const bool burning = state.lift && state.lift->burning();

    plan.hiddenAssets = arrivalHidden(state);
    if (burning) {
        plan.hiddenAssets.unite(QSet<QString>(lifted.begin(), lifted.end()));
    }
    // While a lift has not landed, the displayed photo is not hidden on its own account, so a
    // photo lifted from the viewer shows as a dimmed tile until it burns.
    if ((!state.lift || state.lift->landed) && state.displayedAsset) {
        plan.hiddenAssets.insert(*state.displayedAsset);
    }
    for (const QString& asset : state.releasedTiles) {
        plan.dimmedAssets.insert(asset);
    }
    if (!burning) {
        plan.dimmedAssets.unite(QSet<QString>(lifted.begin(), lifted.end()));
    }

    QSet<QString> anyArriving;
    for (const link::PreviewArrival& arrival : state.arrivals) {
        if (arrival.assetID) {
            anyArriving.insert(*arrival.assetID);
            if (arrival.revealsPhotoInGrid) {
                plan.arrivingAssets.insert(*arrival.assetID);
            }
        }
    }
    plan.canScroll = state.initialFrameReady && !state.viewerOpen && !state.lift && !state.returningCards &&
                     !state.savingCapture;
    // One arrival with a known asset blocks taps and holds, even if it does not reveal its photo;
    // scrolling stays allowed.
    plan.canInteract = plan.canScroll && anyArriving.isEmpty();
    plan.showsCells = state.initialFrameReady || (!state.hasPhotos && !state.captureSlots.empty());

    if (!state.initialFrameReady && state.authorization == photostore::AuthorizationStatus::Authorized &&
        state.recent) {
        plan.cachedPhotos =
            state.recent->completeThumbnails(state.recentCapacity, state.thumbnailPixels).value_or(plan.cachedPhotos);
    }

    const bool covered =
        !plan.cachedPhotos.empty() || (plan.showsCells && (state.hasPhotos || !state.captureSlots.empty()));
    if (!covered) {
        const bool access = photostore::grantsAccess(state.authorization);
        if (!state.initialFrameReady && access) {
            plan.overlay = Overlay::Loading;
        } else if (access && state.fetched) {
            // Reached only once the first frame is ready; a list still not fetched then gets no
            // overlay instead of being reported as empty.
            plan.overlay = Overlay::Empty;
        }
    }
    return plan;
}

QString loadingPhotosLabel() {
    return QCoreApplication::translate("Gallery", "Loading Photos");
}

QString emptyLibraryText() {
    return QCoreApplication::translate("Gallery", "No photos or videos to show.");
}

} // namespace tavrin::gallery
