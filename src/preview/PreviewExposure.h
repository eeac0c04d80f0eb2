#pragma once

#include <QImage>
#include <optional>

namespace tavrin::preview {

// The exposure boost that makes a held standard-range photo glow: half a stop brighter in an extended
// range, so that brightness above standard white survives. Pure functions; any thread.
namespace exposure {

// Whether the picture is already high dynamic range (stored in floating point).
bool isHighDynamicRange(const QImage& image);
// The picture's light in linear sRGB, multiplied by 2^ev (values above 1 kept).
QImage exposedImage(const QImage& image, double ev);
// The exposed picture as RGBA half floats in extended linear Display P3; none for a null picture.
std::optional<QImage> boosted(const QImage& image, double ev);
// A boosted picture for a standard-range display: back to sRGB, clipped at white.
QImage standardRange(const QImage& boosted);

} // namespace exposure

} // namespace tavrin::preview
