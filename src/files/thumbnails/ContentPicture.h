#pragma once

#include "platform/uttype/UTType.h"

#include <QImage>
#include <QString>

namespace tavrin::files {

// What of a file's content can be drawn: a picture, a PDF's pages, a movie's frames or a text's lines.
enum class ContentKind { None, Pdf, Image, Movie, Text };

ContentKind contentKind(const UTType& type);

// A picture of the file's content at most `pixelLimit` pixels on its longest side: images, the first
// page of a PDF, the first frame of a movie, the first lines of a text. Null for other types and for
// files that do not decode. Synchronous; callable from any thread.
QImage contentPicture(const QString& path, const UTType& type, int pixelLimit);

} // namespace tavrin::files
