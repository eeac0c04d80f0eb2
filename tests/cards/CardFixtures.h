/*
 * Builds small, predictable previews, arrivals and queue entries for the card tests. Everything is
 * derived from plain numbers, so a test can name a card or an item again by calling id with the
 * same number. pose supplies the shared default layout, and a preview from stack can be handed to
 * queued, which adds an edge and a release time.
 */
#pragma once

#include "link/presence/TavrinFilePreview.h"
#include "link/transfer/PreviewArrival.h"
#include "outgoing/OutgoingPreviews.h"

#include <QUuid>
#include <vector>

namespace tavrin::cards::fixtures {

using link::TavrinFilePreview;
using Edge = TavrinFilePreview::Edge;

// Zero-pads the number into the last UUID group, so id(7) ends in 000000000007. Keep stack and
// item numbers apart, because equal numbers give equal ids.
inline QUuid id(int n) { return QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0'))); }

inline TavrinFilePreview::Pose pose(double y = 0.5, double fraction = 0.5, double width = 160, double aspect = 0.75,
                                    double angle = 0) {
    return {y, fraction, width, aspect, angle};
}

// A preview of `items` items numbered from `first`, or a single card when `items` is 0.
inline TavrinFilePreview stack(int stackNumber, int items, int first = 100) {
    TavrinFilePreview preview;
    preview.id = id(stackNumber);
    preview.pose = pose();
    for (int i = 0; i < items; ++i) {
        preview.items.push_back({id(first + i), QStringLiteral("IMG_%1.JPG").arg(first + i), true, std::nullopt});
    }
    return preview;
}

inline link::PreviewArrival arrival(int number, double startsAt, Edge edge = Edge::Left) {
    link::PreviewArrival arrival;
    arrival.preview.id = id(number);
    arrival.preview.pose = pose();
    arrival.destination = link::Destination::Photos;
    arrival.assetID = QStringLiteral("asset-%1").arg(number);
    arrival.startsAt = startsAt;
    arrival.edge = edge;
    return arrival;
}

inline outgoing::OutgoingPreview queued(const TavrinFilePreview& snapshot, Edge edge = Edge::Left, double releasedAt = 10) {
    outgoing::OutgoingPreview preview;
    preview.snapshot = snapshot;
    preview.edge = edge;
    preview.releasedAt = releasedAt;
    // Taken from the snapshot's height, so set the pose before calling.
    preview.anchorY = snapshot.pose.y;
    return preview;
}

} // namespace tavrin::cards::fixtures
