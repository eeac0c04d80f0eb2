#pragma once

#include <QImage>
#include <QRectF>
#include <optional>

namespace tavrin::cards {

// The landing of one transfer card in its grid tile: written by a tab for an arrival and by the overlay
// for a pulled-back card, read by the card. Times are media-clock seconds.
struct PhotoLanding {
    // The destination tile in the overlay's layout space (its bounds' coordinates); none when no tile is
    // known, and the card then has no target.
    std::optional<QRectF> frame;
    // What the tile showed when the landing started; the card shows it when it has no picture of its own
    // and crossfades to it over the last 24 % of the flight.
    QImage tileImage;
    // Media time the landing flight starts at, and its length in seconds.
    double startsAt = 0;
    double duration = 0.52;
    // With a frame and motion: the card fades out over 0.12 s from this time; none: it does not fade.
    std::optional<double> fadeStartsAt;
};

} // namespace tavrin::cards
