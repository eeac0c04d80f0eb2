#include "ContentPicture.h"

#include "ImageDecoding.h"
#include "PdfPicture.h"
#include "TextPage.h"
#include "VideoFrame.h"

namespace tavrin::files {

QImage contentPicture(const QString& path, const UTType& type, int pixelLimit) {
    if (type.conforms(UTType::pdf())) {
        return pdfFirstPage(path, pixelLimit);
    }
    if (type.conforms(UTType::image())) {
        return decodeImage(path, pixelLimit).image;
    }
    if (type.conforms(UTType::movie())) {
        return videoFirstFrame(path, pixelLimit);
    }
    if (type.conforms(UTType::text())) {
        return textFirstPage(path, pixelLimit);
    }
    return {};
}

} // namespace tavrin::files
