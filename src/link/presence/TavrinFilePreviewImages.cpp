// Preview pictures under the limits of preview messages: decoding what a peer sent, and encoding ours.

#include "link/presence/TavrinFilePreview.h"
#include "link/presence/PdfPagePicture.h"

#include <QBuffer>
#include <QColor>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPdfDocument>
#include <algorithm>
#include <array>
#include <cmath>

namespace tavrin::link {
namespace {

// Transparent parts of a picture sent as JPEG show on this dark grey.
constexpr double kJpegBackdropWhite = 0.12;
// Ordered from best to worst, since jpeg returns the first result that fits.
constexpr std::array kJpegQualities = {76, 54, 34, 18};

// Fractions are cut off, but a side is at least 1: a 3000 by 5 picture at scale 0.1 becomes 300 by
// 1.
QSize scaledSize(const QImage& image, double scale) {
    return QSize(std::max(1, static_cast<int>(scale * image.width())),
                 std::max(1, static_cast<int>(scale * image.height())));
}

// The image drawn over a bitmap of `size` in `format`, smoothly scaled; `backdrop` fills it first.
QImage redrawn(const QImage& image, QSize size, QImage::Format format, const QColor& backdrop) {
    QImage bitmap(size, format);
    // A bitmap that could not be created stays null, and the callers pass that on as no picture.
    if (bitmap.isNull()) {
        return bitmap;
    }
    bitmap.fill(backdrop);
    QPainter painter(&bitmap);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), image);
    return bitmap;
}

std::optional<QByteArray> encoded(const QImage& image, const char* format, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image)) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace

std::optional<QImage> TavrinFilePreview::decode(const std::optional<QByteArray>& data, int pixelLimit,
                                                qsizetype byteLimit) {
    if (!data || data->size() > byteLimit) {
        return std::nullopt;
    }
    QBuffer buffer;
    buffer.setData(*data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size the picture states, checked before any pixel is decoded.
    const QSize size = reader.size();
    // The size is invalid when the data is no readable image or its format does not give the size
    // in advance. A side equal to the limit is accepted.
    if (!size.isValid() || size.width() < 1 || size.height() < 1 || size.width() > pixelLimit ||
        size.height() > pixelLimit) {
        return std::nullopt;
    }
    QImage image = reader.read();
    // A picture that decodes to another size than it stated is dropped, so the limit checked above
    // holds for what is returned.
    if (image.isNull() || image.size() != size) {
        return std::nullopt;
    }
    return image;
}

bool TavrinFilePreview::hasAlpha(const QImage& image) {
    // Goes by the pixel format, not the pixels: a fully opaque picture stored with an alpha
    // channel counts as having alpha, and artwork makes it a PNG.
    return image.hasAlphaChannel();
}

std::optional<QByteArray> TavrinFilePreview::jpeg(const QImage& image, int pixelLimit, qsizetype byteLimit) {
    if (image.isNull() || pixelLimit < 1) {
        return std::nullopt;
    }
    // A 4000 by 3000 picture with a limit of 1000 becomes 1000 by 750; the bound of 1.0 keeps
    // smaller ones at their own size.
    const double scale =
        std::min(static_cast<double>(pixelLimit) / std::max(image.width(), image.height()), 1.0);
    const QImage bitmap =
        redrawn(image, scaledSize(image, scale), QImage::Format_RGB32,
                QColor::fromRgbF(kJpegBackdropWhite, kJpegBackdropWhite, kJpegBackdropWhite));
    if (bitmap.isNull()) {
        return std::nullopt;
    }
    // Only the quality goes down, not the size; the result is none when even the last quality is
    // too large.
    for (const int quality : kJpegQualities) {
        const auto bytes = encoded(bitmap, "jpeg", quality);
        if (!bytes) {
            return std::nullopt;
        }
        if (bytes->size() <= byteLimit) {
            return bytes;
        }
    }
    return std::nullopt;
}

std::optional<QByteArray> TavrinFilePreview::artwork(const QImage& image, int pixelLimit,
                                                     qsizetype byteLimit) {
    if (image.isNull()) {
        return std::nullopt;
    }
    if (!hasAlpha(image)) {
        return jpeg(image, pixelLimit, byteLimit);
    }
    const int longest = std::max(image.width(), image.height());
    // PNG is lossless, so the size is what is reduced to save bytes. For a longest side of 900 and
    // a limit of 512 the sides tried are 512, 256, 128 and so on down to 1, each drawn from the
    // original so that blur does not build up. A limit below 1 skips the loop and gives none.
    for (int side = std::min(longest, pixelLimit); side > 0; side /= 2) {
        const double scale = static_cast<double>(side) / longest;
        const QImage bitmap =
            redrawn(image, scaledSize(image, scale), QImage::Format_RGBA8888_Premultiplied, Qt::transparent);
        if (bitmap.isNull()) {
            return std::nullopt;
        }
        const auto bytes = encoded(bitmap, "png", -1);
        if (!bytes) {
            return std::nullopt;
        }
        if (bytes->size() <= byteLimit) {
            return bytes;
        }
    }
    return std::nullopt;
}

QImage TavrinFilePreview::pdfThumbnail(QPdfDocument* document, int pixelLimit) {
    return pdfPagePicture(document, 0, pixelLimit);
}

QImage pdfPagePicture(QPdfDocument* document, int page, int pixelLimit) {
    if (!document || page < 0 || page >= document->pageCount() || pixelLimit < 1) {
        return {};
    }
    const QSizeF points = document->pagePointSize(page);
    // The negated comparison turns away NaN along with zero and negative sizes.
    if (!(points.width() > 0 && points.height() > 0) || !std::isfinite(points.width()) ||
        !std::isfinite(points.height())) {
        return {};
    }
    // The limit, not the page's claimed size, bounds what is rendered.
    const double scale = pixelLimit / std::max(points.width(), points.height());
    // A page of 612 by 792 points with a limit of 512 is scaled by about 0.646 to 396 by 512. The
    // lower bound of 1 keeps a very narrow page from ending up without pixels.
    const QSize pixels(std::max(1, static_cast<int>(std::lround(points.width() * scale))),
                       std::max(1, static_cast<int>(std::lround(points.height() * scale))));
    const QImage drawn = document->render(page, pixels);
    if (drawn.isNull()) {
        return {};
    }
    // Areas the renderer left transparent come out white.
    return redrawn(drawn, drawn.size(), QImage::Format_ARGB32_Premultiplied, Qt::white);
}

} // namespace tavrin::link
