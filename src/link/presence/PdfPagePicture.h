#pragma once

#include <QImage>

class QPdfDocument;

namespace tavrin::link {

// Page `page` of the document drawn on white, its longer side `pixelLimit` pixels (pages are scaled up
// as well); null without a document, that page or a finite positive page size. Any thread.
QImage pdfPagePicture(QPdfDocument* document, int page, int pixelLimit);

} // namespace tavrin::link
