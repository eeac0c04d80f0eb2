/*
 * Reads three kernel clocks with clock_gettime and joins seconds and nanoseconds into one double;
 * wall time is then shifted from the 1970 epoch to the 2001 reference date.
 */
#include "Clock.h"

#include <ctime>

namespace tavrin {
namespace {

double read(clockid_t id) {
    timespec value{};
    clock_gettime(id, &value);
    return static_cast<double>(value.tv_sec) + static_cast<double>(value.tv_nsec) * 1e-9;
}

} // namespace

double SystemClock::mediaTime() const {
    return read(CLOCK_MONOTONIC);
}

double SystemClock::continuousTime() const {
    return read(CLOCK_BOOTTIME);
}

double SystemClock::wallTimeSinceReferenceDate() const {
    return read(CLOCK_REALTIME) - kReferenceDateUnixOffset;
}

} // namespace tavrin
