#pragma once

#include <cstdint>

namespace tavrin::net::io {

// Where in the received stream a receive ends: one that waits on the main side, or one guessed to
// follow.
struct ReceiveEnd {
    std::uint64_t offset = 0;
    bool guessed = false;
    bool operator==(const ReceiveEnd&) const = default;
};

} // namespace tavrin::net::io
