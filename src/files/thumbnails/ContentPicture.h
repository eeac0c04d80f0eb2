#pragma once

#include "platform/uttype/UTType.h"

#include <QImage>
#include <QString>

namespace tavrin::files {

// A picture of the file's content at most `pixelLimit` pixels on its longest side: images, the first
// page of a PDF, the first frame of a movie, the first lines of a text. Null for other types and for
// files that do not decode. Synchronous; callable from any thread.
QImage contentPicture(const QString& path, const UTType& type, int pixelLimit);

} // namespace tavrin::files
