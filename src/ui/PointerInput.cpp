/*
 * Turns touch points into pointer phases, spaces out the times of events that arrive bunched, and
 * wakes a gesture set when its next deadline falls due. PointerClock carries the points held down
 * and the last stamp from call to call, so events must reach it in order. GestureDeadline holds
 * one piece of scheduled work, replaced on each arm().
 */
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

double PointerClock::time(gestures::PointerPhase phase, int pointId, double arrival, quint64 timestamp) {
    using gestures::PointerPhase;
    // Read before the insert below, after which the set is never empty for a press.
    const bool starts = phase == PointerPhase::Pressed && down_.empty();
    if (phase == PointerPhase::Pressed) {
        down_.insert(pointId);
    } else if (phase == PointerPhase::Released || phase == PointerPhase::Cancelled) {
        down_.erase(pointId);
    }
    double time = arrival;
    if (!starts && last_) {
        // Timestamps are in milliseconds: after time 10.0 at timestamp 500, an event arriving at
        // 10.001 with 516 gets 10.016. An older timestamp counts as no gap, since the unsigned
        // difference would wrap.
        const double gap = timestamp > last_->timestamp
                               ? std::min(double(timestamp - last_->timestamp) / 1000, kLongestGap)
                               : 0.0;
        time = std::max(arrival, last_->time + gap);
    }
    last_ = Stamp{time, timestamp};
    return time;
}

void PointerClock::reset() {
    down_.clear();
    last_.reset();
}

void GestureDeadline::arm(gestures::GestureSet& gestures, Scheduler& scheduler) {
    work_.cancel();
    const auto deadline = gestures.nextDeadline();
    if (!deadline) {
        return;
    }
    const double delay = std::max(*deadline - scheduler.clock().mediaTime(), 0.0);
    // Both references are held until the work runs, so the two objects must outlive it or cancel()
    // must come first.
    work_ = scheduler.after(delay, [this, &gestures, &scheduler] {
        gestures.timePassed(scheduler.clock().mediaTime());
        arm(gestures, scheduler);
    });
}

} // namespace tavrin::ui
