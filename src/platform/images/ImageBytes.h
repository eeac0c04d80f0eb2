#pragma once

#include <QByteArray>
#include <QImage>

namespace tavrin::images {

// `image` encoded in a format Qt writes ("JPEG", "PNG"); empty when it cannot be. Quality -1 is the
// encoder's default.
QByteArray encodedImage(const QImage& image, const char* format, int quality = -1);

} // namespace tavrin::images
