/*
 * Counts or draws the pages of a PDF, loading the document afresh in each call so that calls share
 * no state.
 */
#include "PdfPicture.h"

#include "link/presence/PdfPagePicture.h"

#include <QPdfDocument>
#include <algorithm>

namespace tavrin::files {

QImage pdfFirstPage(const QString& path, int pixelLimit) {
    return pdfPage(path, 0, pixelLimit);
}

int pdfPageCount(const QString& path) {
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None) {
        return 0;
    }
    // A negative count is turned into 0, the same answer as for a document that does not load.
    return std::max(0, document.pageCount());
}

QImage pdfPage(const QString& path, int index, int pixelLimit) {
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None) {
        return {};
    }
    return link::pdfPagePicture(&document, index, pixelLimit);
}

} // namespace tavrin::files
