#pragma once

#include <cstddef>

namespace tavrin {

// Writes all `size` bytes to `fd`, again after interruptions and short writes. On failure errno says why.
bool writeAll(int fd, const char* data, std::size_t size);

} // namespace tavrin
