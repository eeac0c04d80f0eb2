#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

class QIODevice;

namespace tavrin::photostore {

// Reads MOV and MPEG-4 movies through FFmpeg's libraries. Files are untrusted: only the one
// demuxer of that family is used, and the video's size is checked before a frame is decoded.
class MovieReader {
public:
    static constexpr int maxSide = 16384;
    // Packets read while looking for the first picture; a movie that has none by then is refused.
    static constexpr int maxPacketsBeforeFrame = 2000;

    struct Movie {
        // "public.mpeg-4", or "public.movie" for other brands of the family.
        QString typeIdentifier;
        // As displayed, with the track's rotation applied.
        QSize pixelSize;
        // The first picture, turned as displayed.
        QImage posterFrame;
    };

    // The movie's first picture and facts, or none when the data is not a movie of the family, has no
    // video track, or its first picture cannot be decoded (so it would not play). Reads from `device`'s
    // current position to its end; seeks if the device is not sequential.
    static std::optional<Movie> read(QIODevice& device);
};

} // namespace tavrin::photostore
