#pragma once

#include "PointerEvent.h"

#include <QPointF>
#include <functional>
#include <optional>
#include <vector>

namespace tavrin::gestures {

class GestureSet;

// Continuous gestures (long press, pan) go Possible -> Began -> Changed... -> Ended or Cancelled; a
// discrete one (tap) goes Possible -> Ended when recognized. Any of them may go Possible -> Failed.
enum class GestureState { Possible, Began, Changed, Ended, Cancelled, Failed };

// The state's name in lower case ("possible", "began", ...), for logs.
const char* gestureStateName(GestureState state);

// A recognizer follows exactly one touch: the first one it receives; other touches never start, move
// or fail it. It lives in a GestureSet, which delivers the touch's events, decides who may begin and
// resets the recognizer once that touch is up.
class GestureRecognizer {
public:
    virtual ~GestureRecognizer() = default;
    GestureRecognizer(const GestureRecognizer&) = delete;
    GestureRecognizer& operator=(const GestureRecognizer&) = delete;

    GestureState state() const { return state_; }
    // Where the followed touch is, and where it went down.
    QPointF location() const { return location_; }
    QPointF startLocation() const { return start_; }
    // The keys held as the followed touch went down.
    Qt::KeyboardModifiers startModifiers() const { return startModifiers_; }
    // The touch's velocity in points per second over its recent samples; zero after a pause.
    QPointF velocity() const;

    // Asked when a touch arrives while the recognizer is Possible and follows none yet; refused touches
    // are never seen. Absent: every touch is received.
    std::function<bool(QPointF position)> shouldReceive;
    // Asked when the recognizer would begin (or be recognized); false fails it.
    std::function<bool(const GestureRecognizer&)> shouldBegin;
    // Called on Began, Changed, Ended and Cancelled, never on Failed.
    std::function<void(const GestureRecognizer&)> onAction;

protected:
    explicit GestureRecognizer(bool continuous) : continuous_(continuous) {}

    // The followed touch's events while the recognizer has not finished. Location and velocity are
    // already updated.
    virtual void pressed(const PointerEvent& event) = 0;
    virtual void moved(const PointerEvent& event) = 0;
    virtual void released(const PointerEvent& event) = 0;
    // Time moved on without an event; due once deadline() has come.
    virtual void timePassed(double /*now*/) {}
    virtual std::optional<double> deadline() const { return std::nullopt; }

    bool isActive() const { return state_ == GestureState::Began || state_ == GestureState::Changed; }
    double distanceFromStart() const;

    // Asks the set to begin (continuous) or to be recognized (discrete).
    void requestBegin();
    void fail();
    // While active: a change, the end.
    void change();
    void end();

private:
    friend class GestureSet;
    struct Sample {
        double time;
        QPointF position;
    };

    void transition(GestureState state);
    void record(const PointerEvent& event);
    void resetTracking();

    bool continuous_;
    GestureSet* set_ = nullptr;
    GestureState state_ = GestureState::Possible;
    std::optional<int> pointId_;
    QPointF start_;
    Qt::KeyboardModifiers startModifiers_;
    QPointF location_;
    std::vector<Sample> samples_;
    bool waitingToBegin_ = false;
    std::vector<GestureRecognizer*> mustFail_;
    std::vector<GestureRecognizer*> simultaneousWith_;
};

} // namespace tavrin::gestures
