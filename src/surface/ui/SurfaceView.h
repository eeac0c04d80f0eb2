#pragma once

#include "platform/animation/FrameClock.h"
#include "surface/SurfaceModel.h"
#include "surface/ui/BottomPromptDriver.h"
#include "surface/ui/EnvironmentFollower.h"
#include "surface/ui/SurfaceControls.h"
#include "surface/ui/SurfaceLights.h"
#include "surface/ui/TavrinRipple.h"
#include "ui/Environment.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace tavrin::surface {

// Binds one surface's model to its lights on the window's frame clock. While the model animates it
// drives the haptics and draws one frame per display frame, at most 60 a second; when the model stops
// animating the lights get its last frame once, and then no frames come at all. The surface item tells
// it where it is laid out, which becomes the model's geometry, and where the tab laid out the burn
// prompt, which it shows and hides as the frames ask and hands the bottom light. Main thread only;
// the model, the frame clock and the scheduler must outlive it.
class SurfaceView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made with the surface's model")
    Q_PROPERTY(tavrin::surface::SurfaceLights* lights READ lights CONSTANT)
    // The controls table the content reports its drags through.
    Q_PROPERTY(tavrin::surface::SurfaceControls* controls READ controls CONSTANT)
    // The light as the tiles of a left-edge surface refract by it; a right-edge surface leaves it dark.
    Q_PROPERTY(tavrin::surface::TavrinRippleState* ripple READ ripple CONSTANT)
    // The held artwork's clock (media time) while it runs, else undefined.
    Q_PROPERTY(QVariant artworkTime READ artworkTime NOTIFY artworkTimeChanged)
    // The window's environment: its scene phase and reduce-motion setting reach the model.
    Q_PROPERTY(tavrin::ui::Environment* environment READ environment WRITE setEnvironment NOTIFY environmentChanged)
    // Whether the surface's item is on screen (OnScreen.shown); the model's resting artwork floats only then.
    Q_PROPERTY(bool onScreen READ onScreen WRITE setOnScreen NOTIFY onScreenChanged)

public:
    SurfaceView(SurfaceModel& model, animation::FrameClock& frames, Scheduler& scheduler, QObject* parent = nullptr);

    SurfaceLights* lights() { return &lights_; }
    SurfaceControls* controls() { return &controls_; }
    TavrinRippleState* ripple() { return &ripple_; }
    QVariant artworkTime() const { return artworkTime_ ? QVariant(*artworkTime_) : QVariant(); }
    ui::Environment* environment() const { return environment_.get(); }
    void setEnvironment(ui::Environment* environment);
    bool onScreen() const { return onScreen_; }
    void setOnScreen(bool onScreen);
    // The surface's item was shown, or went away: the model takes the state it is shown with, or ends
    // its haptics, embers and bottom target.
    Q_INVOKABLE void appear() { model_.appear(); }
    Q_INVOKABLE void disappear() { model_.disappear(); }

    // The tab's burn prompt (none: it shows none).
    void setBottomPrompt(std::optional<BottomPromptRequest> request);
    const std::optional<BottomPromptRequest>& bottomPrompt() const { return prompt_.request(); }

Q_SIGNALS:
    void artworkTimeChanged();
    void environmentChanged();
    void onScreenChanged();

private:
    void modelChanged();
    void followEnvironment();
    bool onFrame(double now);
    void draw(double now);
    bool isAnimating(double now) const;

    SurfaceModel& model_;
    const Clock& clock_;
    SurfaceLights lights_;
    SurfaceControls controls_;
    BottomPromptDriver prompt_;
    TavrinRippleState ripple_;
    std::optional<double> artworkTime_;
    bool onScreen_ = true;
    EnvironmentFollower environment_;
    animation::FrameClock::Subscription subscription_;
};

} // namespace tavrin::surface
