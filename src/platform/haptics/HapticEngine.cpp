/*
 * Checks haptic events before they become a pattern, and works out how long a pattern lasts.
 */
#include "platform/haptics/HapticEngine.h"

#include <algorithm>
#include <cmath>

namespace tavrin::haptics {
namespace {

bool isUnit(float value) {
    return std::isfinite(value) && value >= 0.0F && value <= 1.0F;
}

bool isTime(double value) {
    return std::isfinite(value) && value >= 0.0;
}

} // namespace

double HapticPattern::duration() const {
    double end = 0.0;
    for (const HapticEvent& event : events_) {
        // Events may overlap and come in any order: one at 0 for 2 s and one at 1 for 0.5 s give
        // 2, not 1.5.
        end = std::max(end, event.relativeTime + event.duration);
    }
    return end;
}

HapticResult<HapticPattern> makePattern(std::vector<HapticEvent> events) {
    // all_of is true for an empty list, so emptiness is tested separately.
    const bool valid = !events.empty() && std::all_of(events.begin(), events.end(), [](const HapticEvent& e) {
        return isUnit(e.intensity) && isUnit(e.sharpness) && isTime(e.relativeTime) && isTime(e.duration);
    });
    if (!valid) {
        return HapticError{HapticError::invalidPattern, QStringLiteral("The haptic pattern is not valid.")};
    }
    return HapticPattern(std::move(events));
}

} // namespace tavrin::haptics
