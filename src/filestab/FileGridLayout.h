#pragma once

#include "files/TavrinFileEntry.h"
#include "files/thumbnails/TavrinFileThumbnail.h"

#include <QSizeF>
#include <cstddef>
#include <vector>

namespace tavrin::filestab {

// The geometry of the Files grid: three fixed columns anchored at the bottom, so the last file sits at
// the bottom right and the first row is padded with empty leading slots. Every size is in points.
struct FileGridLayout {
    static constexpr int kColumns = 3;
    static constexpr double kInset = 18;     // on each side
    static constexpr double kColumnGap = 12;
    static constexpr double kRowGap = 24;

    double width = 0;          // of the tab's frame
    double captionHeight = 82; // reserved under each thumbnail for its caption

    // Where an entry sits: row 0 is the top row.
    struct Slot {
        std::size_t row = 0;
        std::size_t column = 0;
        bool operator==(const Slot&) const = default;
    };

    double side() const { return (width - 2 * kInset - (kColumns - 1) * kColumnGap) / kColumns; }
    // The thumbnail's square slot.
    double thumbnail() const;
    // The width a column is laid out at (never below 1).
    double columnWidth() const;
    double columnStep() const;
    double rowStep() const { return captionHeight + thumbnail() + kRowGap; }
    // Height of a cell that has not measured itself.
    double cellHeight() const { return captionHeight + thumbnail(); }

    // 0 when count is a multiple of 3, else the empty slots before the first entry.
    static std::size_t leadingSlots(std::size_t count);
    static Slot slot(std::size_t index, std::size_t count);

    // The thumbnails of the rows that cover a viewport of `height`, taken from the end of the list,
    // available files only, in list order.
    std::vector<files::ThumbnailKey> initialKeys(const std::vector<files::TavrinFileEntry>& entries, double height,
                                                 double scale) const;
    // From the tile of entry `from` to that of entry `to` in a list of `count`.
    QSizeF offset(std::size_t from, std::size_t to, std::size_t count) const;
    // The drawn size of a thumbnail of `image` pixels: fitted into the slot, or the blank page's box.
    QSizeF iconSize(QSizeF image) const;
};

} // namespace tavrin::filestab
