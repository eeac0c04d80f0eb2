#include "GestureSet.h"

#include <algorithm>

namespace tavrin::gestures {

namespace {
bool contains(const std::vector<GestureRecognizer*>& list, const GestureRecognizer& recognizer) {
    return std::find(list.begin(), list.end(), &recognizer) != list.end();
}
} // namespace

void GestureSet::requireToFail(GestureRecognizer& waiting, GestureRecognizer& mustFail) {
    waiting.mustFail_.push_back(&mustFail);
}

void GestureSet::allowSimultaneous(GestureRecognizer& first, GestureRecognizer& second) {
    first.simultaneousWith_.push_back(&second);
    second.simultaneousWith_.push_back(&first);
}

bool GestureSet::runTogether(const GestureRecognizer& first, const GestureRecognizer& second) const {
    return contains(first.simultaneousWith_, second);
}

bool GestureSet::isBlocking(const GestureRecognizer& recognizer) const {
    // A recognizer that never took a touch is out of play and holds no one back.
    return recognizer.state_ == GestureState::Possible && recognizer.pointId_.has_value();
}

bool GestureSet::waitsForActive(const GestureRecognizer& recognizer) const {
    const auto& mustFail = recognizer.mustFail_;
    return std::any_of(mustFail.begin(), mustFail.end(), [](auto* other) { return other->isActive(); });
}

void GestureSet::handle(const PointerEvent& event) {
    serveDeadlinesUntil(event.time);
    if (event.phase == PointerPhase::Pressed) {
        if (!touchesDown_.insert(event.pointId).second) {
            return; // a press of a touch already down is not a new touch
        }
        for (const auto& recognizer : recognizers_) {
            // A recognizer past Possible, or following a touch already, refuses new touches unasked.
            if (recognizer->state_ != GestureState::Possible || recognizer->pointId_) {
                continue;
            }
            if (recognizer->shouldReceive && !recognizer->shouldReceive(event.position)) {
                continue;
            }
            recognizer->pointId_ = event.pointId;
            recognizer->record(event);
            if (waitsForActive(*recognizer)) {
                recognizer->fail(); // what it waits for already succeeded
                continue;
            }
            recognizer->pressed(event);
        }
        resetFinished();
        return;
    }
    if (!touchesDown_.contains(event.pointId)) {
        return; // a touch we never saw go down
    }
    for (const auto& recognizer : recognizers_) {
        const bool follows = recognizer->pointId_ == event.pointId;
        if (!follows || !(recognizer->state_ == GestureState::Possible || recognizer->isActive())) {
            continue;
        }
        recognizer->record(event);
        switch (event.phase) {
        case PointerPhase::Moved:
            recognizer->moved(event);
            break;
        case PointerPhase::Released:
            recognizer->released(event);
            break;
        case PointerPhase::Cancelled:
            if (recognizer->isActive()) {
                recognizer->transition(GestureState::Cancelled);
            } else {
                recognizer->fail();
            }
            break;
        case PointerPhase::Pressed:
            break;
        }
    }
    if (event.phase == PointerPhase::Released || event.phase == PointerPhase::Cancelled) {
        touchesDown_.erase(event.pointId);
    }
    resetFinished();
}

void GestureSet::timePassed(double now) {
    for (const auto& recognizer : recognizers_) {
        if (isBlocking(*recognizer)) {
            recognizer->timePassed(now);
        }
    }
    resetFinished();
}

// A feeder's timer for a deadline can run after events that came later: a busy window hears them first.
// The deadline came first, so it is served first, in the order the deadlines come.
void GestureSet::serveDeadlinesUntil(double time) {
    std::optional<double> served;
    while (const auto deadline = nextDeadline()) {
        if (*deadline > time || deadline == served) {
            return;
        }
        served = deadline;
        timePassed(*deadline);
    }
}

std::optional<double> GestureSet::nextDeadline() const {
    std::optional<double> next;
    for (const auto& recognizer : recognizers_) {
        if (!isBlocking(*recognizer)) {
            continue;
        }
        if (auto deadline = recognizer->deadline(); deadline && (!next || *deadline < *next)) {
            next = deadline;
        }
    }
    return next;
}

void GestureSet::cancelAll() {
    // Nothing is recognized while the set cancels: a tap waiting for a hold would otherwise be recognized
    // as that hold fails below.
    for (const auto& recognizer : recognizers_) {
        recognizer->waitingToBegin_ = false;
    }
    for (const auto& recognizer : recognizers_) {
        if (recognizer->isActive()) {
            recognizer->transition(GestureState::Cancelled);
        } else if (isBlocking(*recognizer)) {
            recognizer->fail();
        }
    }
    touchesDown_.clear();
    resetFinished();
}

void GestureSet::requestBegin(GestureRecognizer& recognizer) {
    const auto& mustFail = recognizer.mustFail_;
    if (std::any_of(mustFail.begin(), mustFail.end(), [&](auto* other) { return isBlocking(*other); })) {
        recognizer.waitingToBegin_ = true;
        return;
    }
    const bool blockerSucceeded = std::any_of(mustFail.begin(), mustFail.end(), [](auto* other) {
        return other->isActive() || other->state_ == GestureState::Ended;
    });
    const bool othersActive = std::any_of(recognizers_.begin(), recognizers_.end(), [&](const auto& other) {
        return other.get() != &recognizer && other->isActive() && !runTogether(recognizer, *other);
    });
    if (blockerSucceeded || othersActive || (recognizer.shouldBegin && !recognizer.shouldBegin(recognizer))) {
        recognizer.fail();
        return;
    }
    recognizer.waitingToBegin_ = false;
    recognizer.state_ = recognizer.continuous_ ? GestureState::Began : GestureState::Ended;
    for (const auto& other : recognizers_) {
        const bool excluded = isBlocking(*other) && !runTogether(recognizer, *other);
        if (other.get() != &recognizer && (excluded || (isBlocking(*other) && contains(other->mustFail_, recognizer)))) {
            other->fail();
        }
    }
    recognizer.transition(recognizer.state_);
}

void GestureSet::didFinishWithoutBeginning(GestureRecognizer& failed) {
    for (const auto& recognizer : recognizers_) {
        if (recognizer->waitingToBegin_ && contains(recognizer->mustFail_, failed)) {
            requestBegin(*recognizer);
        }
    }
}

// A recognizer whose touch is up starts over, whatever other touches stay down, unless it still waits
// for another to fail: it is recognized, or fails, when that one decides, and starts over then.
void GestureSet::resetFinished() {
    for (const auto& recognizer : recognizers_) {
        const auto& touch = recognizer->pointId_;
        if (touch && !touchesDown_.contains(*touch) && !recognizer->waitingToBegin_) {
            recognizer->resetTracking();
        }
    }
}

} // namespace tavrin::gestures
