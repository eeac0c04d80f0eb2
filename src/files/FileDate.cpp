/*
 * Moves a Unix time to the 2001 epoch and adds the nanoseconds as a fraction: 978307201 s and
 * 500000000 ns give 1.5.
 */
#include "FileDate.h"

#include "platform/runtime/Clock.h"

namespace tavrin::files {

FileDate FileDate::fromUnix(std::int64_t seconds, std::uint32_t nanoseconds) {
    return {static_cast<double>(seconds) - Clock::kReferenceDateUnixOffset + nanoseconds * 1e-9};
}

} // namespace tavrin::files
