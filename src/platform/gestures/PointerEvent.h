#pragma once

#include <QPointF>
#include <Qt>

namespace tavrin::gestures {

enum class PointerPhase { Pressed, Moved, Released, Cancelled };

// One sample of one touch point (the mouse counts as one touch), with its time in seconds on the media
// clock and its position in the coordinates of the view that recognizes gestures.
struct PointerEvent {
    PointerPhase phase = PointerPhase::Pressed;
    int pointId = 0;
    QPointF position;
    double time = 0;
    // The keys held with it; the desktop reads a few as stand-ins for a second finger.
    Qt::KeyboardModifiers modifiers;
};

} // namespace tavrin::gestures
