#pragma once

#include <QImage>
#include <QPointF>
#include <cstdint>
#include <optional>
#include <vector>

namespace tavrin::demo {

// The colour grid the artwork dissolves into: 94 × 82 cells.
inline constexpr int kDebrisColumns = 94;
inline constexpr int kDebrisRows = 82;

// One cell's colour: 0xRRGGBB not premultiplied, and its opacity 0...1.
struct DebrisSample {
    std::uint32_t rgb = 0;
    float opacity = 0;

    bool operator==(const DebrisSample&) const = default;
};

// A chip of the artwork that can fly off as a fragment: where it sits in the artwork (unit
// coordinates, y down from the top-left corner), its colour and its own random value in [0, 1).
struct DebrisChip {
    QPointF position;
    DebrisSample color;
    double random = 0;

    bool operator==(const DebrisChip&) const = default;
};

// The artwork scaled into the grid, row by row from the top: a cell with alpha below 72 of 255 gives
// no sample. A null image gives a grid without samples.
std::vector<std::optional<DebrisSample>> sampleDebrisColors(const QImage& image);

// A random 42 % of the cells that have a sample, in row order, drawn from the seed: every cell costs one
// draw, and a kept chip one more for its own random value.
std::vector<DebrisChip> debrisChips(const std::vector<std::optional<DebrisSample>>& colors, std::uint64_t seed);

// The chip sets of the sending and the arriving card.
inline constexpr std::uint64_t kOutgoingSeed = 17;
inline constexpr std::uint64_t kIncomingSeed = 89;

} // namespace tavrin::demo
