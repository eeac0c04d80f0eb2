#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>
#include <vector>

namespace tavrin::demo {

// The pictures the demo's renderer samples, made on the main thread.

// The stage's dark ruled background for a stage of `size` points at `scale` pixels per point: the
// Clipboard tab's grid, minor lines at 13 % and major ones at 29 % white, over the opaque stage colour.
// sRGB, 8 bits; null for an empty stage.
QImage demoGridImage(QSizeF size, double scale);

// The artwork brightened by `gain` (an exposure of log2(gain) stops) as linear, premultiplied half
// floats; null for a null artwork.
QImage exposedArtwork(const QImage& artwork, double gain);

// The symbol glyphs in white on transparent, one 40 × 40 cell each, eight to a row (320 × 280 for 52).
QImage transferSymbolAtlas(const std::vector<QString>& characters);

} // namespace tavrin::demo
