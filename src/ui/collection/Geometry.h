#pragma once

#include <QRectF>
#include <compare>

namespace tavrin::ui::collection {

// An item's place in a collection: its section and its position within the section.
struct IndexPath {
    int section = 0;
    int item = 0;

    friend auto operator<=>(const IndexPath&, const IndexPath&) = default;
};

// Insets of content or scroll indicators from the edges of a scroll view, in points.
struct EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;

    friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

// Where a layout puts one item, in content coordinates.
struct LayoutAttributes {
    IndexPath indexPath;
    QRectF frame;
};

} // namespace tavrin::ui::collection
