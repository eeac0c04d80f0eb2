/*
 * Converts between scroll offsets and a progress from 0 to 1, places the scroll handle from that
 * progress, and chooses which assets to warm. Handle and scrub share one track, so both agree on
 * where its ends lie. The warm window is separate: around() builds it from the viewport,
 * movedFrom() compares it with the row warmed last, and positions() turns it into a list.
 */
#include "GridScrolling.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace tavrin::gallery {

double GridScroll::progress() const {
    // The divisor is at least 1, so content with nothing to scroll gives a finite progress.
    return std::clamp((offsetY + insetTop) / std::max(bottomOffset + insetTop, 1.0), 0.0, 1.0);
}

double GridScroll::offsetAt(double progress) const {
    return progress * std::max(bottomOffset + insetTop, 0.0) - insetTop;
}

double GridScroll::clampedOffset(double y) const {
    return std::min(std::max(y, -insetTop), bottomOffset);
}

HandleTrack HandleTrack::of(const GridScroll& scroll) {
    const double min = scroll.indicatorTop + 4;
    return {min, std::max(min, scroll.bounds.height() - scroll.indicatorBottom - 4)};
}

QRectF scrollHandleFrame(const GridScroll& scroll) {
    const HandleTrack track = HandleTrack::of(scroll);
    const double length = track.max - track.min;
    // The cap at the track length comes last and beats the 36 point minimum, so a short track
    // never gets a handle longer than itself.
    const double handle =
        std::min(std::max(length * scroll.bounds.height() / std::max(scroll.contentHeight, 1.0), 36.0), length);
    return QRectF(scroll.bounds.right() - 12, track.min + scroll.bounds.top() + (length - handle) * scroll.progress(),
                  8, handle);
}

std::optional<double> IndicatorScrub::offsetFor(double y, const GridScroll& scroll) const {
    if (!start_) {
        return std::nullopt;
    }
    const HandleTrack track = HandleTrack::of(scroll);
    const double moved = y - start_->y;
    const bool up = moved < 0;
    // With the track's top at 10, a scrub begun at y 30 with progress 0.5 has room 0.5 over a
    // reach of 20; moving up 10 gives 0.5 - 10 * 0.5 / 20 = 0.25.
    const double room = up ? start_->progress : 1 - start_->progress;
    const double reach = std::max(up ? start_->y - track.min : track.max - start_->y, 1.0);
    const double progress = std::clamp(start_->progress + moved * room / reach, 0.0, 1.0);
    return scroll.offsetAt(progress);
}

std::optional<WarmWindow> WarmWindow::around(double offsetY, double boundsHeight, double itemSide, double topPadding,
                                             int leadingSlots, int itemCount, int assetCount) {
    if (!(itemSide > 0) || !(boundsHeight > 0) || assetCount < 1) {
        return std::nullopt;
    }
    const double pitch = itemSide + 3;
    WarmWindow window;
    window.visibleRows = int(std::ceil(boundsHeight / pitch));
    window.pageRows = std::max(window.visibleRows, 1);
    window.firstRow = std::max(int(std::floor((offsetY - topPadding) / pitch)), 0);
    const auto limit = [&](int slot) { return std::min(std::clamp(slot, 0, itemCount), assetCount); };
    // Rows hold three items, and leading slots hold no asset. With first row 10, seven rows a page
    // and two leading slots, start is 3 * 3 - 2 = 7 and end is 24 * 3 - 2 = 70, before limiting.
    window.start = limit(std::max(window.firstRow - window.pageRows, 0) * 3 - leadingSlots);
    window.end = limit((window.firstRow + 2 * window.pageRows) * 3 - leadingSlots);
    window.pageSlots = window.pageRows * 3;
    return window;
}

bool WarmWindow::movedFrom(std::optional<int> lastWarmRow) const {
    if (!lastWarmRow) {
        return true;
    }
    const int distance = std::abs(*lastWarmRow - firstRow);
    // Half of a one-row page rounds down to 0, which would count standing still as a move, hence
    // the separate case.
    return visibleRows <= 1 ? distance != 0 : distance >= pageRows / 2;
}

std::vector<int> WarmWindow::positions(int assetCount, int capacity) const {
    std::set<int> picked;
    for (int position = start; position < end; ++position) {
        picked.insert(position);
    }
    for (int position = 0; position < std::min(pageSlots, assetCount); ++position) {
        picked.insert(position);
    }
    // With 1000 assets, a page of 21 and a capacity of 60, this adds positions 940 to 999.
    for (int position = std::max(assetCount - std::max(pageSlots, capacity), 0); position < assetCount; ++position) {
        picked.insert(position);
    }
    return {picked.begin(), picked.end()};
}

} // namespace tavrin::gallery
