#pragma once

#include "PhotoError.h"
#include "PhotoTypes.h"

#include <QSize>
#include <QString>
#include <optional>
#include <variant>

class QIODevice;

namespace tavrin::photostore {

struct MediaFacts {
    MediaType mediaType = MediaType::Unknown;
    QString typeIdentifier;
    QSize pixelSize;
};

// Checks that a file is media the library takes, before it is added: an image must decode, a movie must
// have a video track whose first picture decodes.
class MediaProbe {
public:
    // The facts of the data as a resource of `type`, or InvalidResource. Reads `device` from its start.
    static std::variant<MediaFacts, PhotoError> inspect(ResourceType type, QIODevice& device);

    // Photo when the data is an image, Video when it is a movie; none otherwise.
    static std::optional<ResourceType> resourceTypeOf(QIODevice& device);
};

} // namespace tavrin::photostore
