#pragma once

#include "platform/photostore/PhotoStore.h"
#include "platform/runtime/SerialExecutor.h"

#include <QImage>
#include <functional>
#include <variant>

namespace tavrin::photos {

// Loads a PNG asset from its original bytes rather than a rendered image, so its transparency is kept.
class PngPhotoPreview {
public:
    struct Image {
        QImage image;
    };
    // The library gave no data.
    struct Unavailable {
        bool isInCloud = false;
    };
    // Data arrived but is not a PNG that decodes.
    struct Unsupported {};
    struct Cancelled {};
    using Outcome = std::variant<Image, Unavailable, Unsupported, Cancelled>;

    // Asks for the asset's data and decodes it on `decoder` with the longest side at most `pixelLimit`.
    // `completion` is called once, on the main thread. The id cancels the request at the store.
    static photostore::RequestId request(photostore::PhotoStore& store, SerialExecutor& decoder,
                                         const photostore::AssetRef& asset, int pixelLimit,
                                         std::function<void(Outcome)> completion);

    // The PNG in `data` scaled down to `pixelLimit`, its orientation applied; none for any other data.
    static std::optional<QImage> decode(const QByteArray& data, int pixelLimit);
};

} // namespace tavrin::photos
