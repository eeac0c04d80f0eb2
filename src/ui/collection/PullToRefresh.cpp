/*
 * Turns a scroll view's distance above its minimum offset into refresh progress and a one-time
 * start.
 */
#include "PullToRefresh.h"

#include "ScrollView.h"

#include <algorithm>

namespace tavrin::ui::collection {

bool PullToRefresh::scrolled(const ScrollView& view) {
    // With a top inset of 20, an offset of -56 gives 36, a progress of 0.5.
    const double pulled = view.minimumOffsetY() - view.contentOffset().y();
    progress_ = std::clamp(pulled / kThreshold, 0.0, 1.0);
    if (refreshing_ || !view.isDragging() || pulled < kThreshold) {
        return false;
    }
    refreshing_ = true;
    return true;
}

} // namespace tavrin::ui::collection
