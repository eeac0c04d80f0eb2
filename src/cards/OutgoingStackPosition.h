#pragma once

#include "link/presence/TavrinFilePreview.h"

#include <optional>

namespace tavrin::cards {

// Where a card of this phone's outgoing queue sits: built by the overlay for every outgoing card and
// read by the card. Times are media-clock seconds.
struct OutgoingStackPosition {
    int index = 0;     // rank among all outgoing cards of its screen edge, 0 first
    int dropIndex = 0; // the item's place in the stack that was released
    double anchor = 0; // the stack's vertical anchor, a fraction of the bounds' height
    double releasedAt = 0;
    std::optional<double> departureAt; // when the item left through the edge; none until it has

    bool hasDeparted() const { return departureAt.has_value(); }

    // Each of minX, minY, width, height and the angle moved linearly from `a` to `b` by `fraction`, which
    // is not clamped: outside 0...1 it extrapolates.
    static link::TavrinFilePreview::Layout mix(const link::TavrinFilePreview::Layout& a,
                                               const link::TavrinFilePreview::Layout& b, double fraction);

    bool operator==(const OutgoingStackPosition&) const = default;
};

} // namespace tavrin::cards
