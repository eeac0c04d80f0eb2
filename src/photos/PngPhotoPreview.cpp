/*
 * Turns the original bytes of an asset into an image of limited size. request() gets the bytes
 * from the store, runs decode() on the decoder executor and brings the result back with
 * postToMain(). Cancellation and empty data are answered directly in the store's callback.
 */
#include "PngPhotoPreview.h"

#include "platform/photostore/ImageDecoder.h"
#include "platform/runtime/MainThread.h"

#include <QBuffer>
#include <QImageReader>

namespace tavrin::photos {

std::optional<QImage> PngPhotoPreview::decode(const QByteArray& data, int pixelLimit) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    if (QImageReader::imageFormat(&buffer) != "png") {
        return std::nullopt;
    }
    buffer.seek(0);
    QImageReader reader(&buffer, "png");
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // The file is outside input: its header's size is checked before anything is decoded.
    if (!photostore::ImageDecoder::withinLimits(size)) {
        return std::nullopt;
    }
    const int longSide = std::max(size.width(), size.height());
    // A limit of zero or less keeps the full size, and a smaller image is not enlarged. With a
    // limit of 1000, 4000 x 3000 is read as 1000 x 750.
    if (pixelLimit > 0 && longSide > pixelLimit) {
        reader.setScaledSize(size.scaled(pixelLimit, pixelLimit, Qt::KeepAspectRatio));
    }
    QImage image = reader.read();
    return image.isNull() ? std::nullopt : std::optional(std::move(image));
}

photostore::RequestId PngPhotoPreview::request(photostore::PhotoStore& store, SerialExecutor& decoder,
                                               const photostore::AssetRef& asset, int pixelLimit,
                                               std::function<void(Outcome)> completion) {
    // The callback keeps `decoder` by reference, so the executor must outlive the request.
    return store.requestImageData(asset, [&decoder, pixelLimit, completion = std::move(completion)](
                                             QByteArray data, QString,
                                             photostore::ImageResultInfo info) mutable {
        // Tested before the data, so that a cancelled request without bytes is not reported as
        // Unavailable.
        if (info.cancelled) {
            completion(Cancelled{});
        } else if (data.isEmpty()) {
            completion(Unavailable{});
        } else {
            decoder.post([data = std::move(data), pixelLimit, completion = std::move(completion)]() mutable {
                auto image = decode(data, pixelLimit);
                postToMain([image = std::move(image), completion = std::move(completion)] {
                    completion(image ? Outcome(Image{*image}) : Outcome(Unsupported{}));
                });
            });
        }
    });
}

} // namespace tavrin::photos
