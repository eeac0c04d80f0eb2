#include "PointerInput.h"

#include <QTouchEvent>
#include <algorithm>

namespace tavrin::ui {

void forEachTouchChange(const QTouchEvent& event,
                        const std::function<void(gestures::PointerPhase phase, int pointId, QPointF scenePosition)>& deliver) {
    for (const QEventPoint& point : event.points()) {
        switch (point.state()) {
        case QEventPoint::Pressed:
            deliver(gestures::PointerPhase::Pressed, point.id(), point.scenePosition());
            break;
        case QEventPoint::Updated:
            deliver(gestures::PointerPhase::Moved, point.id(), point.scenePosition());
            break;
        case QEventPoint::Released:
            deliver(gestures::PointerPhase::Released, point.id(), point.scenePosition());
            break;
        default:
            break; // a point that did not move
        }
    }
}

void GestureDeadline::arm(gestures::GestureSet& gestures, Scheduler& scheduler) {
    work_.cancel();
    const auto deadline = gestures.nextDeadline();
    if (!deadline) {
        return;
    }
    const double delay = std::max(*deadline - scheduler.clock().mediaTime(), 0.0);
    work_ = scheduler.after(delay, [this, &gestures, &scheduler] {
        gestures.timePassed(scheduler.clock().mediaTime());
        arm(gestures, scheduler);
    });
}

} // namespace tavrin::ui
