/*
 * Makes the images the demo's renderer uploads as textures. The grid and the symbol atlas are
 * painted with QPainter, while the artwork is converted pixel by pixel from sRGB bytes to linear
 * half floats. The functions share no state, and each returns a new image.
 */
#include "demo/ui/DemoPictures.h"

#include "clipboardtab/ClipboardGrid.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPen>
#include <QtCore/qfloat16.h>
#include <cmath>

namespace tavrin::demo {

namespace {

constexpr int kAtlasCell = 40;
constexpr int kAtlasColumns = 8;
constexpr int kSymbolPointSize = 29;

// The sRGB decoding curve: a straight segment near black and a power curve above it. An encoded
// 0.5 becomes about 0.214.
float linear(float encoded) {
    return encoded <= 0.04045F ? encoded / 12.92F : std::pow((encoded + 0.055F) / 1.055F, 2.4F);
}

void strokeGrid(QPainter& painter, const QRectF& rect, bool major, double scale, double opacity, double width) {
    QPen pen(QColor::fromRgbF(1, 1, 1, float(opacity)), width);
    pen.setMiterLimit(10);
    painter.strokePath(clipboardtab::clipboardGrid(rect, major, scale, 0), pen);
}

} // namespace

QImage demoGridImage(QSizeF size, double scale) {
    const QSize pixels(qRound(size.width() * scale), qRound(size.height() * scale));
    // The scale is tested as well because a negative size times a negative scale would give
    // positive pixels.
    if (pixels.isEmpty() || scale <= 0) {
        return {};
    }
    QImage image(pixels, QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull()) {
        return {};
    }
    image.fill(QColor::fromRgbF(0.026F, 0.033F, 0.047F));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // From here on coordinates and pen widths are in points.
    painter.scale(scale, scale);
    const QRectF stage(QPointF(0, 0), size);
    // A width of 1 / scale is one pixel at any scale; the major lines' 0.5 points are one pixel at
    // scale 2.
    strokeGrid(painter, stage, false, scale, 0.13, 1 / scale);
    strokeGrid(painter, stage, true, scale, 0.29, 0.5);
    return image;
}

QImage exposedArtwork(const QImage& artwork, double gain) {
    if (artwork.isNull()) {
        return {};
    }
    // Straight alpha in R, G, B, A byte order: the colours must be decoded before alpha is
    // multiplied in, because the curve is not linear.
    const QImage source = artwork.convertToFormat(QImage::Format_RGBA8888);
    QImage exposed(source.size(), QImage::Format_RGBA16FPx4_Premultiplied);
    if (exposed.isNull()) {
        return {};
    }
    const float g = static_cast<float>(gain);
    for (int y = 0; y < source.height(); ++y) {
        const uchar* in = source.constScanLine(y);
        auto* out = reinterpret_cast<qfloat16*>(exposed.scanLine(y));
        for (int x = 0; x < source.width(); ++x, in += 4, out += 4) {
            const float alpha = in[3] / 255.0F;
            for (int c = 0; c < 3; ++c) {
                // The gain brightens the colour but leaves alpha alone. Opaque white at a gain of
                // 2 is stored as 2.0, which a half float can hold and a byte could not.
                out[c] = qfloat16(linear(in[c] / 255.0F) * g * alpha);
            }
            out[3] = qfloat16(alpha);
        }
    }
    return exposed;
}

QImage transferSymbolAtlas(const std::vector<QString>& characters) {
    const int count = static_cast<int>(characters.size());
    // Rounds up, so 52 characters need (52 + 7) / 8 = 7 rows. An empty list still gets one
    // transparent row below.
    const int rows = (count + kAtlasColumns - 1) / kAtlasColumns;
    QImage atlas(kAtlasCell * kAtlasColumns, kAtlasCell * std::max(rows, 1), QImage::Format_RGBA8888_Premultiplied);
    atlas.fill(Qt::transparent);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(kSymbolPointSize);
    font.setWeight(QFont::Light);
    QPainter painter(&atlas);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(Qt::white);
    for (int i = 0; i < count; ++i) {
        // Fills row by row: index 10 lands in column 2 of row 1, at (80, 40).
        const QRect cell((i % kAtlasColumns) * kAtlasCell, (i / kAtlasColumns) * kAtlasCell, kAtlasCell, kAtlasCell);
        painter.drawText(cell, Qt::AlignCenter, characters[static_cast<std::size_t>(i)]);
    }
    return atlas;
}

} // namespace tavrin::demo
