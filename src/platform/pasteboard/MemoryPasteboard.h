#pragma once

#include "platform/pasteboard/Pasteboard.h"

namespace tavrin::pasteboard {

// A pasteboard in memory, for tests and for headless hosts. A test plays another program's copy with
// simulateOutsideChange().
class MemoryPasteboard final : public Pasteboard {
public:
    std::vector<Item> items() const override { return items_; }
    void setItems(std::vector<Item> items, bool localOnly) override;
    std::int64_t changeCount() const override { return changeCount_; }

    // Whether the last of our own writes asked to stay on this device.
    bool lastWriteLocalOnly() const { return lastWriteLocalOnly_; }
    // Another program replaced the contents.
    void simulateOutsideChange(std::vector<Item> items);

private:
    std::vector<Item> items_;
    std::int64_t changeCount_ = 0;
    bool lastWriteLocalOnly_ = false;
};

} // namespace tavrin::pasteboard
