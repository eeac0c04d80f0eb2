#pragma once

#include <QRectF>
#include <functional>
#include "ui/Environment.h"
#include "ui/ScreenShooter.h"
#include "surface/ui/TavrinRipple.h"

#include <QColor>
#include <QSet>
#include <memory>
#include <optional>
#include <vector>

namespace tavrin::shot {

// A Photos tab over a library in memory whose photos are plain colours, oldest first.
struct GalleryScene {
    int photos = 10;
    // The tiles' thumbnails are loaded; without them the tiles draw the recent cache's pictures of the
    // newest `cachedNewest` photos and the others none.
    bool thumbnails = true;
    int cachedNewest = 0;
    // Positions of photos in the library: hidden by a burning lift, dimmed while released into the
    // edge, being deleted.
    QSet<int> burning, released, deleting;
    // A camera photo still being saved, at the newest end.
    bool capturePlaceholder = false;
    // One finger holds the newest photo and another taps the photos at these positions onto its stack,
    // through the grid's own touches; the lift stands in for the tab's.
    std::vector<int> stackedByTaps;
    // Photos at these positions picked by Ctrl-clicks for the next stack, through the grid's own touches.
    std::vector<int> pickedByCtrlClicks;
    // A scrub from the bottom of the track to this height within the view, the finger still down.
    std::optional<double> scrubTo;
    // Seconds since a burn whose recovery plume and toast show (none: no burn).
    std::optional<double> burnedAgo;
    // The content insets of the tab: 47 under the header, 38 above the tab bar (the grid's bottom inset
    // is 38 + 62 = 100).
    double contentTop = 47;
    double contentBottom = 38;
    // Transfer cards over the tab, made once the grid is laid out: their object (with `mac` and `phone`
    // overlays); `tile` gives the window frame of the newest photos, 0 the newest.
    using Cards = std::function<QObject*(QRectF bounds, std::function<std::optional<QRectF>(int position)> tile)>;
    Cards cards;
    // The edge's ripple; the tab follows it while it is the active tab.
    surface::TavrinRippleState* ripple = nullptr;
    bool active = true;
};

// The colour of the photo at `position` in the library.
QColor galleryShotColor(int position);

// Builds the library, the tab's model and its grid for a scene, and the request that renders it.
class GalleryModels {
public:
    GalleryModels();
    ~GalleryModels();
    GalleryModels(const GalleryModels&) = delete;
    GalleryModels& operator=(const GalleryModels&) = delete;

    GalleryScene scene;

    // Runs until the grid is laid out and its first frame is ready; the tab is always dark.
    ui::ShotRequest request(ui::Environment& environment, double scale);

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

} // namespace tavrin::shot
