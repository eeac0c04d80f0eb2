#pragma once

#include "platform/gestures/GestureSet.h"

#include <functional>
#include <vector>

namespace tavrin::gestures {

// One step of a touch sequence: a touch event, time passing to `time` with no event, or a mark the test
// acts on itself at that time.
struct GestureStep {
    enum Kind { Press, Move, Release, Cancel, Wait, Mark } kind;
    double time;
    double x = 0;
    double y = 0;
    int touch = 1;
};

// Plays the steps into `set` as a GestureArea feeds it: deadlines that come before a step are served
// first.
inline void playSteps(GestureSet& set, const std::vector<GestureStep>& steps,
                      const std::function<void(const GestureStep&)>& onMark = {}) {
    for (const GestureStep& step : steps) {
        while (auto deadline = set.nextDeadline()) {
            if (*deadline > step.time) {
                break;
            }
            set.timePassed(*deadline);
        }
        if (step.kind == GestureStep::Wait) {
            continue;
        }
        if (step.kind == GestureStep::Mark) {
            if (onMark) {
                onMark(step);
            }
            continue;
        }
        const PointerPhase phase = step.kind == GestureStep::Press     ? PointerPhase::Pressed
                                   : step.kind == GestureStep::Move    ? PointerPhase::Moved
                                   : step.kind == GestureStep::Release ? PointerPhase::Released
                                                                       : PointerPhase::Cancelled;
        set.handle({phase, step.touch, QPointF(step.x, step.y), step.time});
    }
}

} // namespace tavrin::gestures
