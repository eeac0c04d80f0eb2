#pragma once

#include "platform/gestures/GestureSet.h"
#include "platform/runtime/Scheduler.h"

#include <QPointF>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <set>

class QTouchEvent;

namespace tavrin::ui {

// The points of a touch event that went down, moved or lifted, as pointer phases with their window
// positions; points that stayed where they were are left out.
void forEachTouchChange(const QTouchEvent& event,
                        const std::function<void(gestures::PointerPhase phase, int pointId, QPointF scenePosition)>& deliver);

// The times a feeder gives its pointer events on its media clock. An event is timed when it arrives,
// unless it arrived bunched up with the one before (both waited while the window was busy): then it
// keeps the distance their own timestamps give, so a speed measured over a burst stays the finger's.
// A press with no other point down is timed at its arrival, so the times never run far ahead.
class PointerClock {
public:
    // The longest gap taken from timestamps; two devices' timestamps need not share a clock.
    static constexpr double kLongestGap = 1.0;

    double time(gestures::PointerPhase phase, int pointId, double arrival, quint64 timestamp);
    // The points went away (a lost grab).
    void reset();

private:
    struct Stamp {
        double time;
        quint64 timestamp;
    };
    std::set<int> down_;
    std::optional<Stamp> last_;
};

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
