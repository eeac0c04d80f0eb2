/*
 * Decodes an image straight to a bounded size. The reader is asked for the stored size first,
 * which is checked and then scaled down before any pixels are read.
 */
#include "ImageDecoding.h"

#include <QImageReader>
#include <algorithm>
#include <cmath>

namespace tavrin::files {

// Both limits apply: 32768 by 2048 is exactly kMaxSourcePixels and passes, while 32768 by 2049
// does not.
bool isAcceptableSourceSize(QSize size) {
    return size.width() > 0 && size.height() > 0 && size.width() <= kMaxSourceSide &&
           size.height() <= kMaxSourceSide && qint64(size.width()) * size.height() <= kMaxSourcePixels;
}

QSize fittedSize(QSize size, int pixelLimit) {
    const int longest = std::max(size.width(), size.height());
    if (longest <= pixelLimit) {
        return size;
    }
    // For 4000 by 10 and a limit of 100 the factor is 0.025; the height rounds to 0 and is raised
    // to 1.
    const double factor = double(pixelLimit) / longest;
    return {std::max(1, static_cast<int>(std::lround(size.width() * factor))),
            std::max(1, static_cast<int>(std::lround(size.height() * factor)))};
}

DecodedImage decodeImage(const QString& path, int pixelLimit) {
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Without a size nothing can be checked, so the image counts as Unreadable.
    if (!size.isValid()) {
        return {};
    }
    if (!isAcceptableSourceSize(size)) {
        return {DecodedImage::Outcome::TooLarge, {}};
    }
    // The scaled size is of the stored image, before its orientation turns it; the longest side is
    // the same either way.
    reader.setScaledSize(fittedSize(size, pixelLimit));
    QImage image = reader.read();
    if (image.isNull()) {
        return {};
    }
    return {DecodedImage::Outcome::Decoded, std::move(image)};
}

} // namespace tavrin::files
