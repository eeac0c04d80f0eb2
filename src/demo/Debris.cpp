/*
 * Reduces an image to a small grid of colours and picks from it the chips that can fly off.
 * Sampling keeps a slot for each cell, empty where the image is too transparent, so that a slot's
 * index gives its row and column. The picking walks the same index order, and its result depends
 * only on the samples and the seed.
 */
#include "demo/Debris.h"

#include "demo/DemoRandom.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tavrin::demo {

namespace {

constexpr int kMinimumAlpha = 72;
constexpr double kKeptShare = 0.42;

} // namespace

std::vector<std::optional<DebrisSample>> sampleDebrisColors(const QImage& image) {
    std::vector<std::optional<DebrisSample>> samples(kDebrisColumns * kDebrisRows);
    if (image.isNull()) {
        return samples;
    }
    QImage grid(kDebrisColumns, kDebrisRows, QImage::Format_RGBA8888_Premultiplied);
    if (grid.isNull()) {
        return samples;
    }
    grid.fill(Qt::transparent);
    {
        // The scope ends the painter before the grid's pixels are read.
        QPainter painter(&grid);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, kDebrisColumns, kDebrisRows), image);
    }
    for (int row = 0; row < kDebrisRows; ++row) {
        const uchar* pixel = grid.constScanLine(row);
        for (int column = 0; column < kDebrisColumns; ++column, pixel += 4) {
            const int alpha = pixel[3];
            if (alpha < kMinimumAlpha) {
                continue;
            }
            // Halves round away from zero.
            const auto straight = [alpha](uchar c) {
                // Undoes the premultiplication: a channel of 64 at alpha 128 gives 127.5, stored
                // as 128. Alpha is at least 72 here, so the division is defined, and the cap keeps
                // the result within its eight bits.
                return static_cast<std::uint32_t>(std::min(std::round(c * 255.0 / alpha), 255.0));
            };
            samples[static_cast<std::size_t>(row * kDebrisColumns + column)] =
                DebrisSample{straight(pixel[0]) << 16 | straight(pixel[1]) << 8 | straight(pixel[2]),
                             static_cast<float>(alpha) / 255.0F};
        }
    }
    return samples;
}

std::vector<DebrisChip> debrisChips(const std::vector<std::optional<DebrisSample>>& colors, std::uint64_t seed) {
    DemoRandom random(seed);
    std::vector<DebrisChip> chips;
    for (int row = 0; row < kDebrisRows; ++row) {
        for (int column = 0; column < kDebrisColumns; ++column) {
            const std::size_t cell = static_cast<std::size_t>(row * kDebrisColumns + column);
            // Cells past the end of a shorter list count as having no sample.
            const bool sampled = cell < colors.size() && colors[cell].has_value();
            // The draw stands first so that an empty cell uses it up too; with the operands
            // swapped, the short circuit would skip it and shift all later draws.
            if (random.next() < kKeptShare && sampled) {
                const QPointF position((column + 0.5) / kDebrisColumns, (row + 0.5) / kDebrisRows);
                chips.push_back(DebrisChip{position, *colors[cell], random.next()});
            }
        }
    }
    return chips;
}

} // namespace tavrin::demo
