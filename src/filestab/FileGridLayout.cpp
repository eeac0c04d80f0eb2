/*
 * Computes the slots and sizes of a grid that is filled from its end. The sizes derive from
 * side(), the width left for one column, and have a floor so that a width too small for three
 * columns still gives positive sizes. slot() shifts an index by the leading slots, and offset()
 * compares two shifted positions.
 */
#include "FileGridLayout.h"

#include <algorithm>
#include <cmath>

namespace tavrin::filestab {

double FileGridLayout::thumbnail() const {
    const double s = side();
    return s >= 1 ? std::min(s * 0.78, 128.0) : 0.78;
}

double FileGridLayout::columnWidth() const {
    return std::max(side(), 1.0);
}

double FileGridLayout::columnStep() const {
    const double s = side();
    return s >= 1 ? s + kColumnGap : 1 + kColumnGap;
}

std::size_t FileGridLayout::leadingSlots(std::size_t count) {
    // The outer remainder turns a full row's 3 into 0: 6 entries need no padding, 7 need 2.
    return (kColumns - count % kColumns) % kColumns;
}

FileGridLayout::Slot FileGridLayout::slot(std::size_t index, std::size_t count) {
    const std::size_t position = index + leadingSlots(count);
    return {position / kColumns, position % kColumns};
}

std::vector<files::ThumbnailKey> FileGridLayout::initialKeys(const std::vector<files::TavrinFileEntry>& entries,
                                                             double height, double scale) const {
    // A height that is not finite (never passed by the screen) counts as one row.
    const double rowsNeeded = std::ceil((height + kRowGap) / rowStep());
    // Finiteness is tested before the cast, which is undefined for such values. With a row step of
    // 200, a height of 400 gives 424 / 200, so 3 rows.
    const std::size_t rows = std::isfinite(rowsNeeded) && rowsNeeded > 1 ? std::size_t(rowsNeeded) : 1;
    const std::size_t taken = std::min(entries.size(), rows * kColumns);
    std::vector<files::ThumbnailKey> keys;
    for (auto entry = entries.end() - std::ptrdiff_t(taken); entry != entries.end(); ++entry) {
        if (entry->isAvailable) {
            keys.push_back({*entry, scale});
        }
    }
    return keys;
}

QSizeF FileGridLayout::offset(std::size_t from, std::size_t to, std::size_t count) const {
    const Slot a = slot(from, count);
    const Slot b = slot(to, count);
    return {columnStep() * (double(b.column) - double(a.column)), rowStep() * (double(b.row) - double(a.row))};
}

QSizeF FileGridLayout::iconSize(QSizeF image) const {
    const double slotSide = thumbnail();
    if (image.width() > 0 && image.height() > 0) {
        // The longer edge fills the slot, enlarging small images too: 400 by 200 in a slot of 100
        // becomes 100 by 50.
        const double scale = slotSide / std::max(image.width(), image.height());
        return {image.width() * scale, image.height() * scale};
    }
    return {slotSide * 0.63, slotSide * 0.8};
}

} // namespace tavrin::filestab
