/*
 * Both kinds of write replace the items whole and advance one change count.
 */
#include "MemoryPasteboard.h"

namespace tavrin::pasteboard {

void MemoryPasteboard::setItems(std::vector<Item> items, bool localOnly) {
    items_ = std::move(items);
    lastWriteLocalOnly_ = localOnly;
    ++changeCount_;
}

void MemoryPasteboard::simulateOutsideChange(std::vector<Item> items) {
    items_ = std::move(items);
    // lastWriteLocalOnly_ keeps its value, as it describes only our own writes.
    ++changeCount_;
}

} // namespace tavrin::pasteboard
