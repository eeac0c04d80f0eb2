/*
 * Encodes through an in-memory buffer; a null image and a failed save both give an empty array.
 */
#include "ImageBytes.h"

#include <QBuffer>

namespace tavrin::images {

QByteArray encodedImage(const QImage& image, const char* format, int quality) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    return !image.isNull() && image.save(&buffer, format, quality) ? buffer.data() : QByteArray();
}

} // namespace tavrin::images
