#pragma once

#include <QSizeF>
#include <algorithm>

namespace tavrin::demo {

// The cube artwork is 1344 units wide and 1170 high; the cube itself spans 253...1129 of its width,
// the rest being transparent margin.
inline constexpr double kArtworkAspect = 1170.0 / 1344.0;
inline constexpr double kCubeLeft = 253.0 / 1344.0;
inline constexpr double kCubeRight = 1129.0 / 1344.0;
inline constexpr double kCubeExtent = 876.0 / 1344.0;

// The cube card on a stage of that size: as wide as fits in 35 % of the width and 39 % of the height,
// at most 178 points, and as high as the artwork's aspect gives.
inline QSizeF cubeCardSize(QSizeF stage) {
    const double side = std::min({0.35 * stage.width(), 0.39 * stage.height(), 178.0});
    return {side, side * kArtworkAspect};
}

} // namespace tavrin::demo
