/*
 * Keeps the first frozen insets until the viewer is closed and the live insets match them again or
 * the grid's width has changed.
 */
#include "GalleryInsets.h"

#include <cmath>

namespace tavrin::gallery {

void GalleryInsets::freeze(GridInsets insets, std::optional<double> width) {
    if (frozen_) {
        return;
    }
    frozen_ = insets;
    frozenWidth_ = width;
}

void GalleryInsets::unlockIfRestored(bool viewerOpen, const QMarginsF& safeArea, std::optional<double> currentWidth) {
    if (viewerOpen || !frozen_) {
        return;
    }
    const GridInsets now = live(safeArea);
    const bool matches = std::abs(frozen_->top - now.top) < 1 && std::abs(frozen_->bottom - now.bottom) < 1;
    // With no current width the frozen one stands in, giving a difference of 0, so only matching
    // insets can unlock.
    const bool widthChanged =
        frozenWidth_ && std::abs(currentWidth.value_or(*frozenWidth_) - *frozenWidth_) > 1;
    if (matches || widthChanged) {
        frozen_.reset();
        frozenWidth_.reset();
    }
}

} // namespace tavrin::gallery
