#pragma once

#include "SharePayload.h"

#include <QImage>
#include <optional>

namespace tavrin::share {

inline constexpr int kThumbnailPixels = 480;

// The picture on the card of the first shared item, and what it shows.
struct LeadingThumbnail {
    enum class Source { Photo, PdfPage, Preview, DocumentIcon };
    Source source = Source::DocumentIcon;
    QImage image;
};

QString sourceWord(LeadingThumbnail::Source source);

// The first file's picture: a photo downscaled to 480 pixels, a PDF's first page, a content preview of
// another document, or its document icon (archives get the icon at once). Text, links and photos that
// do not decode have none. Decoding runs on `decoder`; the icon is drawn on the main thread.
Task<std::optional<LeadingThumbnail>> leadingThumbnail(const SharePayload& payload, SerialExecutor& decoder);

} // namespace tavrin::share
