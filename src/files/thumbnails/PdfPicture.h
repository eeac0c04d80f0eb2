#pragma once

#include <QImage>
#include <QString>

namespace tavrin::files {

// The first page of the PDF at `path` drawn on white, its longest side `pixelLimit` pixels; null when
// the document cannot be opened or has no drawable page. Callable from any thread.
QImage pdfFirstPage(const QString& path, int pixelLimit);

} // namespace tavrin::files
