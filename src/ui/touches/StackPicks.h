#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace tavrin::touches {

// The tiles a grid's picking clicks chose (GridTaps), in the order they were picked: the desktop's
// stand-in for the taps another finger makes on tiles while a stack is held. They wait for the grid's
// next lift, which takes them all and adds them to its stack in that order; no more are picked than
// that stack has room for beside its held tile. Main thread.
template <class Key> class StackPicks {
public:
    explicit StackPicks(std::size_t room) : room_(room) {}

    // Picks a tile not yet picked while there is room, or puts a picked one back: whether it is picked now.
    bool toggle(const Key& key) {
        const auto found = std::find(keys_.begin(), keys_.end(), key);
        if (found != keys_.end()) {
            keys_.erase(found);
            return false;
        }
        if (keys_.size() >= room_) {
            return false;
        }
        keys_.push_back(key);
        return true;
    }
    bool contains(const Key& key) const { return std::find(keys_.begin(), keys_.end(), key) != keys_.end(); }
    bool empty() const { return keys_.empty(); }
    // The picks in order, for a lift to add; none stay picked.
    std::vector<Key> take() { return std::exchange(keys_, {}); }
    // Drops the picks of tiles that are gone; whether any was dropped.
    bool keepOnly(const std::function<bool(const Key&)>& present) {
        return std::erase_if(keys_, [&present](const Key& key) { return !present(key); }) > 0;
    }

private:
    std::size_t room_;
    std::vector<Key> keys_;
};

} // namespace tavrin::touches
