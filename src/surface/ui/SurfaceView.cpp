#include "surface/ui/SurfaceView.h"

namespace tavrin::surface {

SurfaceView::SurfaceView(SurfaceModel& model, animation::FrameClock& frames, const Clock& clock, QObject* parent)
    : QObject(parent), model_(model), clock_(clock) {
    subscription_ = frames.subscribe(animation::FrameClock::kSixtyHertz, [this](double now) { return onFrame(now); });
    connect(&model_, &SurfaceModel::changed, this, &SurfaceView::modelChanged);
    connect(&lights_, &SurfaceLights::layoutFrameChanged, this, [this] {
        const QRectF frame = lights_.layoutFrame();
        model_.setGeometry(frame, frame.size());
    });
    modelChanged();
}

void SurfaceView::modelChanged() {
    if (model_.isAnimating()) {
        subscription_.wake();
    } else {
        // The run that was drawn is over: its last frame clears the lights, then nothing is drawn.
        draw(clock_.mediaTime());
    }
}

bool SurfaceView::onFrame(double now) {
    model_.tick(now);
    draw(now);
    return model_.isAnimating();
}

void SurfaceView::draw(double now) {
    lights_.show(model_.frame(now), model_.tabReady());
}

} // namespace tavrin::surface
