#pragma once

#include <QImage>
#include <QString>
#include <optional>

namespace tavrin::files {

// The first lines of the text file at `path` drawn on a white page `pixelLimit` pixels high; null
// when the file cannot be read or does not look like text (it holds NUL bytes). Needs a GUI
// application for its fonts; callable from any thread.
QImage textFirstPage(const QString& path, int pixelLimit);

// The first `byteLimit` bytes of the text file at `path` as UTF-8 (invalid sequences replaced); none
// when the file cannot be read or does not look like text (it holds NUL bytes). Any thread.
std::optional<QString> readText(const QString& path, qint64 byteLimit);

} // namespace tavrin::files
