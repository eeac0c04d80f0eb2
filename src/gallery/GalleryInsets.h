#pragma once

#include <QMarginsF>
#include <optional>

namespace tavrin::gallery {

// The grid's content insets: below the status area at the top, above the footer at the bottom.
struct GridInsets {
    double top = 0;
    double bottom = 0;

    bool operator==(const GridInsets&) const = default;
};

// The grid's insets while the viewer opens and closes: frozen when it opens, so a status bar hidden
// for the viewer does not move the grid, released once the live insets are back (within a point) with
// the viewer closed, or once the width changed by more than a point.
class GalleryInsets {
public:
    // The footer's height above the bottom safe area.
    static constexpr double footerHeight = 62;

    static GridInsets live(const QMarginsF& safeArea) { return {safeArea.top(), safeArea.bottom() + footerHeight}; }
    GridInsets effective(const QMarginsF& safeArea) const { return frozen_.value_or(live(safeArea)); }
    const std::optional<GridInsets>& frozen() const { return frozen_; }
    const std::optional<double>& frozenWidth() const { return frozenWidth_; }

    // The grid's insets and width as they stand when the viewer opens; a second freeze keeps the first.
    void freeze(GridInsets insets, std::optional<double> width);
    // `currentWidth` is the grid's width, none without a grid.
    void unlockIfRestored(bool viewerOpen, const QMarginsF& safeArea, std::optional<double> currentWidth);

private:
    std::optional<GridInsets> frozen_;
    std::optional<double> frozenWidth_;
};

} // namespace tavrin::gallery
