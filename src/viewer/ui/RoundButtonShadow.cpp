/*
 * Turns a button's shape into a blurred black image and paints it. render() draws the fill and
 * ring into a mask, takes the mask's alpha as floats, blurs it along rows and then along columns,
 * and writes the result back as black with that alpha. paint() derives the shape from the item's
 * width and properties and calls render() only when the shape or the window's pixel ratio has
 * changed.
 */
#include "RoundButtonShadow.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <algorithm>
#include <cmath>
#include <vector>

namespace tavrin::viewer {

namespace {

// A Gaussian kernel of `sigma` pixels out to three of them, summing to 1.
std::vector<float> gaussianKernel(double sigma) {
    // At least one pixel each way, so a tiny sigma still gives three weights. A sigma of 8 reaches
    // 24 pixels, which makes 49 weights.
    const int reach = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<float> kernel(std::size_t(2 * reach + 1));
    double sum = 0;
    for (int i = -reach; i <= reach; ++i) {
        const double weight = std::exp(-(i * i) / (2 * sigma * sigma));
        kernel[std::size_t(i + reach)] = float(weight);
        sum += weight;
    }
    // Dividing by the sum keeps the inside of a large solid area at its full alpha.
    for (float& weight : kernel) {
        weight = float(weight / sum);
    }
    return kernel;
}

// Blurs `alpha` (rows of `width`) along its rows, or along its columns.
std::vector<float> blurred(const std::vector<float>& alpha, int width, int height, bool alongColumns,
                           const std::vector<float>& kernel) {
    const int reach = int(kernel.size() / 2);
    std::vector<float> out(alpha.size(), 0.0f);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float sum = 0;
            for (int k = -reach; k <= reach; ++k) {
                const int sx = alongColumns ? x : x + k;
                const int sy = alongColumns ? y + k : y;
                if (sx >= 0 && sx < width && sy >= 0 && sy < height) {
                    sum += kernel[std::size_t(k + reach)] * alpha[std::size_t(sy * width + sx)];
                }
            }
            out[std::size_t(y * width + x)] = sum;
        }
    }
    return out;
}

} // namespace

RoundButtonShadow::RoundButtonShadow(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAcceptedMouseButtons(Qt::NoButton);
    // The properties write their fields directly, so this signal is what brings a repaint.
    connect(this, &RoundButtonShadow::appearanceChanged, this, [this] { update(); });
}

QImage RoundButtonShadow::render(const Shape& shape, double scale) {
    const double margin = 3 * shape.radius;
    // With a diameter of 40, a radius of 4 and a scale of 2, the margin is 12 points and the side
    // (40 + 24) * 2 = 128 pixels.
    const int side = std::max(1, int(std::ceil((shape.diameter + 2 * margin) * scale)));
    // The button's coverage: its fill, and its ring over it.
    QImage mask(side, side, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        const QRectF disc(margin, margin, shape.diameter, shape.diameter);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, int(std::lround(std::clamp(shape.fillOpacity, 0.0, 1.0) * 255))));
        painter.drawEllipse(disc);
        if (shape.ringWidth > 0) {
            // Two ellipses in one path leave a hole under its default odd-even rule, so just the
            // band between them turns opaque.
            QPainterPath ring;
            ring.addEllipse(disc);
            ring.addEllipse(disc.adjusted(shape.ringWidth, shape.ringWidth, -shape.ringWidth, -shape.ringWidth));
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillPath(ring, Qt::black);
        }
    }
    std::vector<float> alpha(std::size_t(side * side));
    for (int y = 0; y < side; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        for (int x = 0; x < side; ++x) {
            alpha[std::size_t(y * side + x)] = float(qAlpha(line[x])) / 255.0f;
        }
    }
    if (shape.radius > 0) {
        const auto kernel = gaussianKernel(shape.radius * scale);
        // A Gaussian splits into two one-dimensional passes: at a sigma of 8 that is 49 + 49
        // samples a pixel instead of 49 * 49.
        alpha = blurred(blurred(alpha, side, side, false, kernel), side, side, true, kernel);
    }
    QImage shadow(side, side, QImage::Format_ARGB32_Premultiplied);
    const double darkness = std::clamp(shape.darkness, 0.0, 1.0);
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < side; ++x) {
            // Black has the same colour values premultiplied or not. An alpha of 0.5 at darkness
            // 0.4 becomes 0.2 * 255 = 51.
            line[x] = qRgba(0, 0, 0, int(std::lround(std::clamp(alpha[std::size_t(y * side + x)] * darkness, 0.0, 1.0) * 255)));
        }
    }
    return shadow;
}

void RoundButtonShadow::paint(QPainter* painter) {
    const Shape shape{width() - 2 * margin(), fillOpacity_, ringWidth_, radius_, darkness_};
    if (shape.diameter <= 0) {
        return;
    }
    const double scale = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    if (!(shape == cachedShape_) || scale != cachedScale_) {
        cached_ = render(shape, scale);
        cachedShape_ = shape;
        cachedScale_ = scale;
    }
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF(0, 0, width(), height()), cached_);
}

} // namespace tavrin::viewer
