#pragma once

#include "surface/SurfaceGeometry.h"

#include <QPointF>
#include <cstddef>
#include <optional>

namespace tavrin::filestab {

// How a held file's drag reads the finger: which edge it aims at, when the side tavrin tracks it,
// when a release sends, and when the bottom target burns. Points are window coordinates.
namespace drag {

// Sideways travel before the side tavrin tracks the finger, and before a release can send.
constexpr double kTrackDistance = 12;
constexpr double kSendDistance = 24;
constexpr double kReadyPull = 0.75;
// A bottom pull above this burns: 0.06 as a single-precision value, so a pull of exactly 0.06 does.
constexpr double kBurnThreshold = double(0.06f);
// A release over the bottom target with at least this pull burns; less returns the cards.
constexpr double kBurnReleasePull = 0.75;
// The lead file and its stack together.
constexpr std::size_t kMaxFiles = 24;

// Right of where the hold began aims at the other phone; equal x aims at the desktop.
inline bool aimsAtPhone(QPointF start, QPointF finger) {
    return finger.x() > start.x();
}

// The x the side tavrin tracks, none while the finger is less than 12 points sideways from the start.
std::optional<double> trackedX(QPointF start, QPointF finger);

// A release sends when the finger travelled 24 points sideways into a pull of 0.75.
bool readyToSend(QPointF start, QPointF finger, double sidePull);

// The bottom target's pull; 0 while the outgoing queue is busy, so nothing burns then.
double bottomPull(const surface::TavrinBottomTarget& target, QPointF start, QPointF finger, bool queueIdle);

inline bool isBurning(double bottomPull) {
    return bottomPull > kBurnThreshold;
}

// Whether one more file may join a lift that holds `held` files.
inline bool hasRoomInStack(std::size_t held) {
    return held < kMaxFiles;
}

} // namespace drag

} // namespace tavrin::filestab
