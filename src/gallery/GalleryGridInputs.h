#pragma once

#include "GalleryCaptureSlot.h"
#include "photos/PhotoAssets.h"
#include "photos/RecentPhotos.h"
#include "ui/touches/PhotoTouches.h"
#include "surface/ui/TavrinRipple.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <functional>
#include <vector>

namespace tavrin::gallery {

// One sample of a press-and-hold: the shared touches' event.
using HoldSample = touches::PhotoGestureEvent;

// Everything the Photos grid shows and every decision its touches lead to, handed in by the tab on
// every update.
struct GalleryGridInputs {
    // The library list, oldest first; no fetch result until it was fetched.
    photos::PhotoAssets assets;
    // Thumbnails of the newest photos, drawn while the list is not fetched and as stand-in pictures.
    std::vector<photos::RecentPhoto> cachedPhotos;
    double topInset = 0;
    double bottomInset = 0;
    // How many newest items the warm-up keeps loaded.
    int recentCapacity = 27;
    std::vector<GalleryCaptureSlot> captureSlots;
    // False: only tiles with a cached picture show their content.
    bool showsCells = true;
    QSet<QString> hiddenAssets;
    QSet<QString> dimmedAssets;
    QSet<QString> deletingAssets;
    QSet<QString> arrivingAssets;
    surface::PhoneTavrinRipple ripple;
    // The viewer covers the grid: no new list is applied and the bottom is not followed.
    bool viewerVisible = false;
    // Reduce Motion: list changes apply without animation.
    bool reduceMotion = false;
    bool canScroll = true;
    bool canAddToDrag = false;

    std::function<bool()> canSelect = [] { return true; };
    std::function<bool()> canLift = [] { return true; };
    // A tap opens the photo: its position in `assets`, the asset, the tile's picture and window frame.
    std::function<void(std::size_t, const photostore::AssetRef&, const QImage&, const QRectF&)> open;
    // Every sample of a hold that took a tile up, with the tile's window frame at the start of the hold.
    std::function<void(const HoldSample&, const photostore::AssetRef&, const QImage&, const QRectF&)> drag;
    std::function<void(const photostore::AssetRef&, const QImage&, const QRectF&)> addToDrag;
    std::function<void(const photostore::AssetRef&)> send;
    std::function<void()> initialFrameReady;
    std::function<void(const QSet<QString>&)> didRemoveAssets;
};

} // namespace tavrin::gallery
