#pragma once

#include "platform/animation/FrameClock.h"
#include "platform/runtime/Scheduler.h"
#include "surface/TavrinRecoveryCue.h"
#include "surface/ui/EffectFrameFeed.h"

#include <QObject>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace tavrin::surface {

// Plays the recovery plume once per new cue: for 1.42 s after the cue's start it feeds the recovery
// light a frame per display frame, then records the cue as finished and goes idle (no frames).
class RecoveryPlume : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the tab that burns")
    Q_PROPERTY(tavrin::surface::EffectFrameFeed* feed READ feed CONSTANT)
    Q_PROPERTY(double areaHeight READ areaHeight NOTIFY areaChanged)

public:
    static constexpr double kDuration = 1.42;

    RecoveryPlume(animation::FrameClock& frames, Scheduler& scheduler, QObject* parent = nullptr);

    EffectFrameFeed* feed() { return &feed_; }
    // The plume rises from the bottom of an area this high, which sits `bottomInset` above the footer.
    double areaHeight() const { return liftHeight() + 110; }
    double liftHeight() const { return bottomInset_ + 44 + 60; }

    // The cue to play (none for none) in an area `width` points wide.
    void show(std::optional<TavrinRecoveryCue> cue, double width, double bottomInset);
    std::optional<TavrinRecoveryCue> activeCue() const;

    // The light's frame at a media time.
    EffectFrame frameAt(double now) const;

Q_SIGNALS:
    void areaChanged();

private:
    bool onFrame(double now);

    Scheduler& scheduler_;
    EffectFrameFeed feed_;
    animation::FrameClock::Subscription frames_;
    ScheduledWork completion_;
    std::optional<TavrinRecoveryCue> cue_;
    std::optional<TavrinRecoveryCue> finishedCue_;
    double width_ = 0;
    double bottomInset_ = 0;
};

} // namespace tavrin::surface
