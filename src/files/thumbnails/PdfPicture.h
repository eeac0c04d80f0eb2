#pragma once

#include <QImage>
#include <QString>

namespace tavrin::files {

// The first page of the PDF at `path` drawn on white, its longest side `pixelLimit` pixels; null when
// the document cannot be opened or has no drawable page. Callable from any thread.
QImage pdfFirstPage(const QString& path, int pixelLimit);

// How many pages the PDF at `path` has; 0 when it cannot be opened. Callable from any thread.
int pdfPageCount(const QString& path);

// Page `index` of the PDF at `path` drawn on white, its longest side `pixelLimit` pixels; null when
// the document cannot be opened or the page is missing or not drawable. Callable from any thread.
QImage pdfPage(const QString& path, int index, int pixelLimit);

} // namespace tavrin::files
