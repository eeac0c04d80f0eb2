#pragma once

#include <QPointF>

namespace tavrin::gestures {

enum class PointerPhase { Pressed, Moved, Released, Cancelled };

// One sample of one touch point (the mouse counts as one touch), with its time in seconds on the media
// clock and its position in the coordinates of the view that recognizes gestures.
struct PointerEvent {
    PointerPhase phase = PointerPhase::Pressed;
    int pointId = 0;
    QPointF position;
    double time = 0;
};

} // namespace tavrin::gestures
