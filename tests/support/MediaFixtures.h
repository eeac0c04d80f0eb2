#pragma once

#include <QByteArray>
#include <QColor>
#include <QSize>
#include <QString>

// Small media made at test time.
namespace tavrin::photostore::test {

// An image, left half `left` and right half `right`, in a format Qt writes ("jpeg", "png").
QByteArray image(const char* format, QSize size, QColor left = Qt::red, QColor right = Qt::blue);

// A JPEG stored at `stored` size whose EXIF orientation tag says how to turn it for display.
QByteArray jpegWithOrientation(QSize stored, int orientation);

// A PNG whose pixel data is damaged, so its header reads but it does not decode.
QByteArray damagedPng();

// The start of a PNG whose header claims `size`, with valid checksums.
QByteArray pngHeaderClaiming(QSize size);

// PNG noise of about `bytes` bytes, for data that cannot be compressed away.
QByteArray noisePng(int bytes);

// A 64 × 48 HEIC image of one colour, rgb(200, 40, 40), made once with libheif's encoder.
QByteArray heicFixture();

struct MovieRecipe {
    bool video = true;
    bool audio = false;
    QSize size{64, 48};
    // Degrees clockwise the player turns the picture.
    int rotation = 0;
};

// Writes an MPEG-4 movie; false when it could not be made.
bool writeMovie(const QString& path, const MovieRecipe& recipe);

} // namespace tavrin::photostore::test
