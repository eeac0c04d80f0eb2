#pragma once

#include "GalleryCaptureSlot.h"
#include "GalleryLift.h"
#include "cards/PhotoLanding.h"
#include "link/transfer/PreviewArrival.h"
#include "photos/RecentPhotos.h"
#include "platform/photostore/PhotoTypes.h"

#include <QHash>
#include <QSet>
#include <QUuid>
#include <optional>
#include <vector>

namespace tavrin::gallery {

// What the Photos tab knows when it builds its grid.
struct GalleryGridState {
    photostore::AuthorizationStatus authorization = photostore::AuthorizationStatus::NotDetermined;
    // The library list is fetched, and holds at least one photo.
    bool fetched = false;
    bool hasPhotos = false;
    const photos::RecentPhotos* recent = nullptr;
    int recentCapacity = 0;
    int thumbnailPixels = 0;

    bool initialFrameReady = false;
    bool viewerOpen = false;
    // The photo the open viewer shows.
    std::optional<QString> displayedAsset;
    std::optional<GalleryLift> lift;
    // Outgoing cards are being pulled back.
    bool returningCards = false;
    bool savingCapture = false;
    std::vector<GalleryCaptureSlot> captureSlots;
    std::vector<link::PreviewArrival> arrivals;
    QHash<QUuid, cards::PhotoLanding> landings;
    // Released card id -> the asset whose tile stays dimmed while the card is away.
    QHash<QUuid, QString> releasedTiles;
    QSet<QString> deletingAssets;
};

// The grid's presentation and gates derived from that state, and what lies over the grid.
struct GalleryGridPlan {
    enum class Overlay { None, Loading, Empty };

    QSet<QString> hiddenAssets;
    QSet<QString> dimmedAssets;
    QSet<QString> arrivingAssets;
    bool canScroll = false;
    // Taps open photos and holds lift them.
    bool canInteract = false;
    bool showsCells = false;
    std::vector<photos::RecentPhoto> cachedPhotos;
    Overlay overlay = Overlay::None;

    static GalleryGridPlan of(const GalleryGridState& state);
};

// "Loading Photos" and "No photos or videos to show.".
QString loadingPhotosLabel();
QString emptyLibraryText();

} // namespace tavrin::gallery
