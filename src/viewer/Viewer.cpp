/*
 * Looks up a viewer's pages by position and their canvases by photo identifier, with null or none
 * for whatever is not there.
 */
#include "Viewer.h"

#include "ZoomCanvas.h"

namespace tavrin::viewer {

void PageTable::record(const QString& asset, ZoomCanvas* canvas) { canvases_.insert(asset, canvas); }

ZoomCanvas* PageTable::canvas(const QString& asset) const { return canvases_.value(asset).data(); }

std::optional<ViewerPage> pageAt(const Viewer& viewer, std::size_t index) {
    // The first page is answered from the viewer itself, so it is still found when the list has
    // shrunk below its index.
    if (index == viewer.index && viewer.asset) {
        return ViewerPage{index, viewer.asset, viewer.placeholder, viewer.opening};
    }
    if (index >= viewer.assets.count()) {
        return std::nullopt;
    }
    return ViewerPage{index, viewer.assets[index], {}, nullptr};
}

std::optional<ViewerPage> pageBefore(const Viewer& viewer, std::size_t index) {
    // The test comes before the subtraction because the index is unsigned and 0 - 1 would wrap to
    // a huge position.
    return index > 0 ? pageAt(viewer, index - 1) : std::nullopt;
}

std::optional<ViewerPage> pageAfter(const Viewer& viewer, std::size_t index) {
    return index + 1 < viewer.assets.count() ? pageAt(viewer, index + 1) : std::nullopt;
}

} // namespace tavrin::viewer
