/*
 * Turns a drag's start and finger positions into decisions; sideways travel counts alike in both
 * directions.
 */
#include "FileDragRules.h"

#include <cmath>

namespace tavrin::filestab::drag {

std::optional<double> trackedX(QPointF start, QPointF finger) {
    if (std::abs(finger.x() - start.x()) >= kTrackDistance) {
        return finger.x();
    }
    return std::nullopt;
}

bool readyToSend(QPointF start, QPointF finger, double sidePull) {
    // Both must hold: 30 points of travel with a pull of 0.5 sends nothing.
    return std::abs(finger.x() - start.x()) >= kSendDistance && sidePull >= kReadyPull;
}

double bottomPull(const surface::TavrinBottomTarget& target, QPointF start, QPointF finger, bool queueIdle) {
    return queueIdle ? target.pull(finger, start) : 0.0;
}

} // namespace tavrin::filestab::drag
