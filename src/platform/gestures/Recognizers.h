#pragma once

#include "GestureRecognizer.h"

namespace tavrin::gestures {

// Begins once its touch has stayed down for the minimum duration without moving farther than the
// allowable movement from where it went down; then reports every move until the touch lifts. A subclass
// may watch the followed touch's events by overriding the handlers and calling these.
class LongPressRecognizer : public GestureRecognizer {
public:
    LongPressRecognizer(double minimumDuration, double allowableMovement)
        : GestureRecognizer(true), minimumDuration_(minimumDuration), allowableMovement_(allowableMovement) {}

protected:
    void pressed(const PointerEvent& event) override;
    void moved(const PointerEvent& event) override;
    void released(const PointerEvent& event) override;

private:
    void timePassed(double now) override;
    std::optional<double> deadline() const override;

    double minimumDuration_;
    double allowableMovement_;
    std::optional<double> pressedAt_;
};

// Begins once its touch has moved at least the minimum distance (at once on touch-down for 0); the
// translation is measured from where the touch went down.
class PanRecognizer final : public GestureRecognizer {
public:
    explicit PanRecognizer(double minimumDistance) : GestureRecognizer(true), minimumDistance_(minimumDistance) {}

    QPointF translation() const { return location() - startLocation(); }

private:
    void pressed(const PointerEvent& event) override;
    void moved(const PointerEvent& event) override;
    void released(const PointerEvent& event) override;

    double minimumDistance_;
};

// Recognized when its touch lifts without having moved farther than the allowable movement. Made to
// wait for another recognizer to fail (GestureSet::requireToFail), it is recognized only after that.
class TapRecognizer final : public GestureRecognizer {
public:
    static constexpr double kDefaultAllowableMovement = 10;

    explicit TapRecognizer(double allowableMovement = kDefaultAllowableMovement)
        : GestureRecognizer(false), allowableMovement_(allowableMovement) {}

private:
    void pressed(const PointerEvent& event) override;
    void moved(const PointerEvent& event) override;
    void released(const PointerEvent& event) override;

    double allowableMovement_;
};

} // namespace tavrin::gestures
