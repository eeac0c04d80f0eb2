#pragma once

#include "PhotoTypes.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

class QIODevice;

namespace tavrin::photostore {

// Decodes the still-image formats the library takes: JPEG, PNG, GIF and BMP (and WebP and TIFF where an
// image plugin reads them) through Qt, HEIC and HEIF through libheif. Files are untrusted: the format
// comes from the bytes, and the pixel size is checked against the limits before anything is decoded.
class ImageDecoder {
public:
    // Larger images are refused.
    static constexpr int maxSide = 32768;
    static constexpr qint64 maxPixels = 64LL * 1000 * 1000;
    // HEIC files are read whole into memory to decode (their header alone is read from the device);
    // larger ones are refused.
    static constexpr qint64 maxHeifBytes = 256LL * 1024 * 1024;

    struct Header {
        QString typeIdentifier;
        // As displayed, with the orientation applied.
        QSize pixelSize;
    };

    // Whether an image of `size` may be decoded: neither empty nor over the limits.
    static bool withinLimits(QSize size);

    // Sets Qt's ceiling on the memory one image may take to what the largest image decoded here takes
    // (maxPixels of 32 bits), so no reader of any format allocates more. For the whole program: call
    // before images are read.
    static void limitImageAllocations();

    // The format and size from the file's header, or none when it is not an image this decoder takes or
    // its size is over the limits. Leaves `device` at an unspecified position.
    static std::optional<Header> readHeader(QIODevice& device);

    // The image with its orientation applied, scaled down (never up) to `target` as `mode` says; an
    // invalid `target` keeps the full size. None when the data cannot be decoded.
    static std::optional<QImage> decode(QIODevice& device, QSize target, ContentMode mode);

    // The size an image of `size` is scaled to for `target` and `mode`, never larger than `size`.
    static QSize scaledSize(QSize size, QSize target, ContentMode mode);
};

} // namespace tavrin::photostore
