/*
 * Draws the cards' outlines in black into a small image, blurs its alpha and then scales that
 * alpha down to the shadow's opacity. Since all outlines share one image before the blur,
 * overlapping cards merge into one shadow instead of adding up.
 */
#include "OverlayShadow.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <vector>

namespace tavrin::cards {

namespace {

// One pass of a box blur of `radius` pixels over the alpha of a premultiplied black image, along rows
// or columns.
void boxBlur(QImage& image, int radius, bool rows) {
    const int width = image.width();
    const int height = image.height();
    const int lines = rows ? height : width;
    const int length = rows ? width : height;
    // Each line is copied before it is overwritten, because the running sum still needs the old
    // values behind the current pixel.
    std::vector<int> source(static_cast<std::size_t>(length));
    const auto at = [&](int line, int i) -> QRgb& {
        return reinterpret_cast<QRgb*>(image.scanLine(rows ? line : i))[rows ? i : line];
    };
    const int span = 2 * radius + 1;
    for (int line = 0; line < lines; ++line) {
        for (int i = 0; i < length; ++i) {
            source[std::size_t(i)] = qAlpha(at(line, i));
        }
        // The sum starts as the window around pixel 0, then drops one pixel and takes one in per
        // step, so the cost does not grow with the radius. Pixels beyond the ends count as 0 while
        // the divisor stays the full span: with radius 1, alphas 0, 255, 0 become 85, 85, 85.
        int sum = 0;
        for (int i = -radius; i <= radius; ++i) {
            sum += i >= 0 && i < length ? source[std::size_t(i)] : 0;
        }
        for (int i = 0; i < length; ++i) {
            at(line, i) = qRgba(0, 0, 0, sum / span);
            const int leaving = i - radius;
            const int entering = i + radius + 1;
            sum -= leaving >= 0 ? source[std::size_t(leaving)] : 0;
            sum += entering < length ? source[std::size_t(entering)] : 0;
        }
    }
}

} // namespace

QImage OverlayShadow::mask(const std::vector<ShadowShape>& shapes, QSizeF bounds, double strength, double scale) {
    // Rounded up and at least one pixel, so empty bounds still give a valid image: 390 by 844
    // points at 1/8 give 49 by 106.
    const QSize size(std::max(1, int(std::ceil(bounds.width() * scale))), std::max(1, int(std::ceil(bounds.height() * scale))));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (strength <= 0 || shapes.empty()) {
        return image;
    }
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.scale(scale, scale);
        // Applied after the scale, so the drop is in points: 7 points are 0.875 pixels at 1/8.
        painter.translate(0, kDrop);
        for (const ShadowShape& shape : shapes) {
            painter.save();
            painter.translate(shape.center);
            painter.rotate(shape.rotation);
            painter.setOpacity(std::clamp(shape.opacity, 0.0, 1.0));
            const QRectF outline(-shape.size.width() / 2, -shape.size.height() / 2, shape.size.width(), shape.size.height());
            painter.drawRoundedRect(outline, shape.cornerRadius, shape.cornerRadius);
            painter.restore();
        }
    }
    // Three box passes each way come close to a gaussian of the blur's size.
    const int radius = std::max(1, int(std::lround(kBlur * scale / 3)));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(image, radius, true);
        boxBlur(image, radius, false);
    }
    const double opacity = kOpacity * std::clamp(strength, 0.0, 1.0);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Black stays valid premultiplied at any alpha, so only the alpha is scaled: 255 at
            // full strength becomes 92.
            line[x] = qRgba(0, 0, 0, int(std::lround(qAlpha(line[x]) * opacity)));
        }
    }
    return image;
}

} // namespace tavrin::cards
