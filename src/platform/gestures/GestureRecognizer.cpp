/*
 * Tracks one touch for a gesture and moves the gesture through its states. Recorded pointer events
 * feed the velocity and distance measurements. Wishes to begin, and failures before beginning, go
 * to the gesture set, while changes and endings of an active gesture are reported straight to
 * onAction.
 */
#include "GestureRecognizer.h"

#include "GestureSet.h"

#include <QLineF>
#include <algorithm>

namespace tavrin::gestures {

namespace {
// Velocity is measured over this much of the touch's recent path; a touch that rested longer has none.
constexpr double kVelocityWindow = 0.1;
} // namespace

const char* gestureStateName(GestureState state) {
    switch (state) {
    case GestureState::Possible:
        return "possible";
    case GestureState::Began:
        return "began";
    case GestureState::Changed:
        return "changed";
    case GestureState::Ended:
        return "ended";
    case GestureState::Cancelled:
        return "cancelled";
    case GestureState::Failed:
        return "failed";
    }
    return "possible";
}

QPointF GestureRecognizer::velocity() const {
    if (samples_.size() < 2) {
        return {};
    }
    const Sample& last = samples_.back();
    const Sample& previous = samples_[samples_.size() - 2];
    if (last.time - previous.time > kVelocityWindow) {
        return {};
    }
    // Averages from the oldest sample inside the window. Positions 0, 10 and 24 at times 0, 0.04
    // and 0.08 give 24 / 0.08 = 300. Samples sharing one time give zero instead of a division by
    // zero.
    auto oldest = std::find_if(samples_.begin(), samples_.end(),
                               [&](const Sample& sample) { return last.time - sample.time <= kVelocityWindow; });
    const double elapsed = last.time - oldest->time;
    return elapsed > 0 ? (last.position - oldest->position) / elapsed : QPointF();
}

double GestureRecognizer::distanceFromStart() const {
    return QLineF(start_, location_).length();
}

void GestureRecognizer::record(const PointerEvent& event) {
    if (event.phase == PointerPhase::Pressed) {
        start_ = event.position;
        startModifiers_ = event.modifiers;
        samples_.clear();
    }
    location_ = event.position;
    // After a pause longer than the window this removes all earlier samples, leaving just the new
    // one, and velocity() is then zero.
    std::erase_if(samples_, [&](const Sample& sample) { return event.time - sample.time > kVelocityWindow; });
    samples_.push_back({event.time, event.position});
}

void GestureRecognizer::resetTracking() {
    state_ = GestureState::Possible;
    pointId_.reset();
    samples_.clear();
    waitingToBegin_ = false;
}

void GestureRecognizer::transition(GestureState state) {
    // Set before the call so that the handler reads the new state.
    state_ = state;
    if (state != GestureState::Failed && onAction) {
        onAction(*this);
    }
}

void GestureRecognizer::requestBegin() {
    // state_ is left as it is here; the request only goes to the set.
    if (state_ == GestureState::Possible) {
        set_->requestBegin(*this);
    }
}

void GestureRecognizer::fail() {
    if (state_ == GestureState::Possible) {
        waitingToBegin_ = false;
        // Assigned directly, so onAction stays silent, and before the set is told, so that it
        // finds the gesture already failed.
        state_ = GestureState::Failed;
        set_->didFinishWithoutBeginning(*this);
    }
}

void GestureRecognizer::change() {
    if (isActive()) {
        transition(GestureState::Changed);
    }
}

void GestureRecognizer::end() {
    if (isActive()) {
        transition(GestureState::Ended);
    }
}

} // namespace tavrin::gestures
