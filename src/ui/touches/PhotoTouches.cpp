#include "PhotoTouches.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

namespace tavrin::touches {

using gestures::GestureRecognizer;
using gestures::PointerEvent;

namespace {

// Samples further apart than this do not make a velocity; a finger resting this long has none.
constexpr double kVelocityGap = 0.08;
// A sample this far after the previous one replaces the velocity; closer ones blend in by their share.
constexpr double kVelocityBlend = 0.025;

bool samePoint(QPointF a, QPointF b) {
    // QPointF's own comparison is fuzzy; a movement of a fraction of a point still counts here.
    return a.x() == b.x() && a.y() == b.y();
}

// The hold: follows exactly one finger (the recognizer's own rule) and estimates that finger's velocity
// from every sample, smoothed, reset by pauses.
class PrimaryTouchHold final : public gestures::LongPressRecognizer {
public:
    PrimaryTouchHold()
        : LongPressRecognizer(PhotoTouches::Coordinator::holdDuration,
                              PhotoTouches::Coordinator::holdMovement) {}

    QPointF primaryLocation() const { return primaryLocation_; }
    QPointF primaryVelocity() const { return primaryVelocity_; }

private:
    void pressed(const PointerEvent& event) override {
        primaryLocation_ = event.position;
        primaryVelocity_ = {};
        lastSampleTime_ = event.time;
        lastMovementTime_ = event.time;
        LongPressRecognizer::pressed(event);
    }

    void moved(const PointerEvent& event) override {
        track(event.position, event.time);
        LongPressRecognizer::moved(event);
    }

    void released(const PointerEvent& event) override {
        track(event.position, event.time);
        LongPressRecognizer::released(event);
    }

    void track(QPointF position, double time) {
        if (time < lastSampleTime_) {
            return;
        }
        const double dt = time - lastSampleTime_;
        if (!samePoint(position, primaryLocation_) && dt > 0) {
            if (dt <= kVelocityGap) {
                const QPointF instant = (position - primaryLocation_) / dt;
                const bool still = primaryVelocity_.x() == 0 && primaryVelocity_.y() == 0;
                const double weight = still ? 1 : std::min(dt / kVelocityBlend, 1.0);
                primaryVelocity_ += (instant - primaryVelocity_) * weight;
            } else {
                primaryVelocity_ = {};
            }
            lastMovementTime_ = time;
        } else if (time - lastMovementTime_ > kVelocityGap) {
            primaryVelocity_ = {};
        }
        primaryLocation_ = position;
        lastSampleTime_ = time;
    }

    double lastSampleTime_ = 0;
    double lastMovementTime_ = 0;
    QPointF primaryLocation_;
    QPointF primaryVelocity_;
};

} // namespace

gestures::LongPressRecognizer& PhotoTouches::Coordinator::install(gestures::GestureSet& set,
                                                                  ToSurface toSurface) {
    const Lifetime::Watch alive = lifetime_.watch();

    auto& holdRecognizer = set.add<PrimaryTouchHold>();
    holdRecognizer.shouldReceive = [this, alive, toSurface = std::move(toSurface)](QPointF window) {
        if (!alive.alive()) {
            return false;
        }
        return !actions_.canHold || actions_.canHold(toSurface ? toSurface(window) : window);
    };
    holdRecognizer.onAction = [this, alive, &holdRecognizer](const GestureRecognizer&) {
        if (alive.alive() && actions_.hold) {
            actions_.hold({holdRecognizer.state(),
                           holdRecognizer.primaryLocation(),
                           {},
                           holdRecognizer.primaryVelocity()});
        }
    };

    if (actions_.tap) {
        auto& tapRecognizer = set.add<gestures::TapRecognizer>();
        set.requireToFail(tapRecognizer, holdRecognizer);
        tapRecognizer.shouldReceive = [this, alive](QPointF) { return alive.alive() && canTap(); };
        tapRecognizer.onAction = [this, alive](const GestureRecognizer&) {
            if (alive.alive() && canTap() && actions_.tap) {
                actions_.tap();
            }
        };
    }

    if (actions_.dismiss) {
        auto& pan = set.add<gestures::PanRecognizer>(panDistance);
        pan.shouldBegin = [](const GestureRecognizer& recognizer) {
            const QPointF velocity = recognizer.velocity();
            return std::abs(velocity.x()) < std::abs(velocity.y());
        };
        pan.onAction = [this, alive, &pan](const GestureRecognizer&) {
            if (alive.alive() && actions_.dismiss) {
                actions_.dismiss({pan.state(), pan.location(), pan.translation(), pan.velocity()});
            }
        };
    }
    return holdRecognizer;
}

void deliverEveryTouchSample() {
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    // Qt Quick merges a window's touch updates until its next frame unless this is set; it is read
    // once, at the first touch.
    qputenv("QML_NO_TOUCH_COMPRESSION", "1");
}

} // namespace tavrin::touches
