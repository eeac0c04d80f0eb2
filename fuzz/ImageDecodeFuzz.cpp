#include "photos/PngPhotoPreview.h"
#include "platform/photostore/ImageDecoder.h"
#include "support/FuzzCheck.h"

#include <QBuffer>
#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace tavrin;
using photostore::ImageDecoder;

// An image file as a peer, another program or a damaged disk may leave it in the library, read as the
// store and the grid's PNG previews read it: nothing larger than the limits is ever decoded, a scaled
// picture is never larger than asked, and nothing crashes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    QBuffer headerDevice;
    headerDevice.setData(bytes);
    headerDevice.open(QIODevice::ReadOnly);
    const auto header = ImageDecoder::readHeader(headerDevice);
    if (header) {
        TAVRIN_FUZZ_CHECK(ImageDecoder::withinLimits(header->pixelSize));
    }

    QBuffer imageDevice;
    imageDevice.setData(bytes);
    imageDevice.open(QIODevice::ReadOnly);
    const QSize target(378, 378);
    if (const auto image = ImageDecoder::decode(imageDevice, target, photostore::ContentMode::AspectFill)) {
        TAVRIN_FUZZ_CHECK(!image->isNull() && ImageDecoder::withinLimits(image->size()));
        TAVRIN_FUZZ_CHECK(!header || (image->width() <= header->pixelSize.width() &&
                                      image->height() <= header->pixelSize.height()));
    }

    constexpr int pixelLimit = 660;
    if (const auto preview = photos::PngPhotoPreview::decode(bytes, pixelLimit)) {
        TAVRIN_FUZZ_CHECK(!preview->isNull() && std::max(preview->width(), preview->height()) <= pixelLimit);
    }
    return 0;
}
