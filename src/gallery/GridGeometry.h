#pragma once

namespace tavrin::gallery {

// The side of one square tile of a three-column grid `width` points wide at display scale `scale`
// (raised to 1), a whole number of device pixels.
double tileSide(double width, double scale);

// The pixel size grid thumbnails are requested at for tiles of `side` points: at least three pixels a
// point, never above 960.
int thumbnailPixels(double side, double scale);

} // namespace tavrin::gallery
