/*
 * Works out the side of a grid tile and the pixel size of its thumbnail.
 */
#include "GridGeometry.h"

#include <algorithm>
#include <cmath>

namespace tavrin::gallery {

double tileSide(double width, double scale) {
    const double pixelsPerPoint = std::max(scale, 1.0);
    // Rounding down keeps three tiles within the width: 400 points at scale 2 gives 258 pixels, or
    // 129 points.
    return std::floor(std::max(width - 12, 0.0) / 3 * pixelsPerPoint) / pixelsPerPoint;
}

int thumbnailPixels(double side, double scale) {
    return int(std::min(std::ceil(std::max(scale, 3.0) * side), 960.0));
}

} // namespace tavrin::gallery
