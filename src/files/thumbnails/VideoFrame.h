#pragma once

#include <QImage>
#include <QString>

namespace tavrin::files {

// The first frame of the video at `path`, turned by its display rotation, at most `pixelLimit` pixels
// on its longest side; null when the file has no decodable video or claims an oversized frame.
// Callable from any thread.
QImage videoFirstFrame(const QString& path, int pixelLimit);

} // namespace tavrin::files
