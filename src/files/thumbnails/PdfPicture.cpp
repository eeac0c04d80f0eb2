#include "PdfPicture.h"

#include "link/presence/TavrinFilePreview.h"

#include <QPdfDocument>

namespace tavrin::files {

QImage pdfFirstPage(const QString& path, int pixelLimit) {
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None) {
        return {};
    }
    return link::TavrinFilePreview::pdfThumbnail(&document, pixelLimit);
}

} // namespace tavrin::files
