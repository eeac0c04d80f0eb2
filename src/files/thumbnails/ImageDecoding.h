#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace tavrin::files {

// The largest source we decode: files are untrusted, and a header may claim any size.
inline constexpr int kMaxSourceSide = 32768;
inline constexpr qint64 kMaxSourcePixels = 64LL * 1024 * 1024;

bool isAcceptableSourceSize(QSize size);

// The size that fits `size` within `pixelLimit` on its longest side; never larger than `size`.
QSize fittedSize(QSize size, int pixelLimit);

struct DecodedImage {
    enum class Outcome { Decoded, Unreadable, TooLarge };
    Outcome outcome = Outcome::Unreadable;
    QImage image;
};

// Decodes the image file at `path` (its format told by its content) with its orientation applied,
// at most `pixelLimit` pixels on its longest side. The size its header claims is checked before any
// pixel is decoded.
DecodedImage decodeImage(const QString& path, int pixelLimit);

} // namespace tavrin::files
