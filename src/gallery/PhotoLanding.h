#pragma once

#include <QImage>
#include <QRectF>
#include <optional>

namespace tavrin::gallery {

// The landing of one incoming card in its grid tile.
struct PhotoLanding {
    // The destination tile in window coordinates, once known.
    std::optional<QRectF> frame;
    // What the tile showed when the landing started.
    QImage tileImage;
    // Media time the landing motion starts at, and its length in seconds.
    double startsAt = 0;
    double duration = 0.52;
    // Media time the landed card starts to fade.
    std::optional<double> fadeStartsAt;
};

} // namespace tavrin::gallery
