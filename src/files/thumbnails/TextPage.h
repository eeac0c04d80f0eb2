#pragma once

#include <QImage>
#include <QString>

namespace tavrin::files {

// The first lines of the text file at `path` drawn on a white page `pixelLimit` pixels high; null
// when the file cannot be read or does not look like text (it holds NUL bytes). Needs a GUI
// application for its fonts; callable from any thread.
QImage textFirstPage(const QString& path, int pixelLimit);

} // namespace tavrin::files
