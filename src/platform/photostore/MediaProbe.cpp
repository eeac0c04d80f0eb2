/*
 * Accepts a file by decoding a picture from it, so intact-looking headers over broken data are
 * refused. inspect() is the full check for a stated type and turns any failure into
 * InvalidResource. resourceTypeOf() finds the type first, trying the image header before the
 * movie.
 */
#include "MediaProbe.h"

#include "ImageDecoder.h"
#include "MovieReader.h"

#include <QIODevice>

namespace tavrin::photostore {
namespace {

// Small enough to be quick, large enough that a JPEG decoder still reads all of its data.
const QSize validationSize(256, 256);

std::optional<MediaFacts> imageFacts(QIODevice& device) {
    if (!device.seek(0)) {
        return std::nullopt;
    }
    const auto header = ImageDecoder::readHeader(device);
    // Rewound a second time because reading the header may have moved the device.
    if (!header || !device.seek(0) || !ImageDecoder::decode(device, validationSize, ContentMode::AspectFit)) {
        return std::nullopt;
    }
    return MediaFacts{MediaType::Image, header->typeIdentifier, header->pixelSize};
}

std::optional<MediaFacts> movieFacts(QIODevice& device) {
    if (!device.seek(0)) {
        return std::nullopt;
    }
    const auto movie = MovieReader::read(device);
    if (!movie) {
        return std::nullopt;
    }
    return MediaFacts{MediaType::Video, movie->typeIdentifier, movie->pixelSize};
}

} // namespace

std::variant<MediaFacts, PhotoError> MediaProbe::inspect(ResourceType type, QIODevice& device) {
    const auto facts = type == ResourceType::Photo ? imageFacts(device) : movieFacts(device);
    if (!facts) {
        return PhotoError::InvalidResource;
    }
    return *facts;
}

std::optional<ResourceType> MediaProbe::resourceTypeOf(QIODevice& device) {
    // The header alone settles Photo here, so inspect() can still refuse the same data when its
    // pixels do not decode.
    if (device.seek(0) && ImageDecoder::readHeader(device)) {
        return ResourceType::Photo;
    }
    if (movieFacts(device)) {
        return ResourceType::Video;
    }
    return std::nullopt;
}

} // namespace tavrin::photostore
