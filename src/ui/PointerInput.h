#pragma once

#include "platform/gestures/GestureSet.h"
#include "platform/runtime/Scheduler.h"

#include <QPointF>
#include <functional>

class QTouchEvent;

namespace tavrin::ui {

// The points of a touch event that went down, moved or lifted, as pointer phases with their window
// positions; points that stayed where they were are left out.
void forEachTouchChange(const QTouchEvent& event,
                        const std::function<void(gestures::PointerPhase phase, int pointId, QPointF scenePosition)>& deliver);

// Serves a gesture set's deadlines on a scheduler: after each event, arm() schedules timePassed() for
// the set's next deadline (at once when it is past), and again after each one. Destroying or
// cancelling it drops what is armed.
class GestureDeadline {
public:
    void arm(gestures::GestureSet& gestures, Scheduler& scheduler);
    void cancel() { work_.cancel(); }

private:
    ScheduledWork work_;
};

} // namespace tavrin::ui
