#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

// Sample files for the thumbnail tests, the benchmarks and the screenshots, made at run time. Each writer returns false
// when it could not write its file.
namespace tavrin::files::samples {

// An A4 PDF of `pages` pages, the top-left quarter of each black.
bool writePdf(const QString& path, int pages);
// An MPEG-4 video of `frames` frames at 25 per second, every frame of `colour`.
bool writeMp4(const QString& path, QSize size, QColor colour, int frames);
// The same with every frame the picture (its sides rounded down to even numbers).
bool writeMp4(const QString& path, const QImage& picture, int frames);
// A PNG header claiming `size` pixels, followed by a few bytes of image data.
QByteArray pngHeaderClaiming(QSize size);
// A small JPEG whose frame header claims `size` pixels.
QByteArray jpegClaiming(QSize size);

} // namespace tavrin::files::samples
