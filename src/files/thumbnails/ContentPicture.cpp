/*
 * Sorts a file's type into a kind of drawable content and passes the path to the decoder for that
 * kind. The choice rests on the type alone, before the file is opened.
 */
#include "ContentPicture.h"

#include "ImageDecoding.h"
#include "PdfPicture.h"
#include "TextPage.h"
#include "VideoFrame.h"

namespace tavrin::files {

// The first match wins, so a type conforming to several of these takes the earliest.
ContentKind contentKind(const UTType& type) {
    if (type.conforms(UTType::pdf())) {
        return ContentKind::Pdf;
    }
    if (type.conforms(UTType::image())) {
        return ContentKind::Image;
    }
    if (type.conforms(UTType::movie())) {
        return ContentKind::Movie;
    }
    if (type.conforms(UTType::text())) {
        return ContentKind::Text;
    }
    return ContentKind::None;
}

QImage contentPicture(const QString& path, const UTType& type, int pixelLimit) {
    switch (contentKind(type)) {
    case ContentKind::Pdf:
        return pdfFirstPage(path, pixelLimit);
    case ContentKind::Image:
        // The outcome is dropped here, so TooLarge and Unreadable both become a null picture.
        return decodeImage(path, pixelLimit).image;
    case ContentKind::Movie:
        return videoFirstFrame(path, pixelLimit);
    case ContentKind::Text:
        return textFirstPage(path, pixelLimit);
    case ContentKind::None:
        break;
    }
    return {};
}

} // namespace tavrin::files
