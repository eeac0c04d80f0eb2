#pragma once

#include "platform/animation/FrameClock.h"
#include "surface/SurfaceModel.h"
#include "surface/ui/SurfaceLights.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavrin::surface {

// Binds one surface's model to its lights on the window's frame clock. While the model animates it
// drives the haptics and draws one frame per display frame, at most 60 a second; when the model stops
// animating the lights get its last frame once, and then no frames come at all. The surface item tells
// it where it is laid out, which becomes the model's geometry. Main thread only; the model, the frame
// clock and the media clock must outlive it.
class SurfaceView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made with the surface's model")
    Q_PROPERTY(tavrin::surface::SurfaceLights* lights READ lights CONSTANT)

public:
    SurfaceView(SurfaceModel& model, animation::FrameClock& frames, const Clock& clock, QObject* parent = nullptr);

    SurfaceLights* lights() { return &lights_; }

private:
    void modelChanged();
    bool onFrame(double now);
    void draw(double now);

    SurfaceModel& model_;
    const Clock& clock_;
    SurfaceLights lights_;
    animation::FrameClock::Subscription subscription_;
};

} // namespace tavrin::surface
