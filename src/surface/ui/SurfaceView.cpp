/*
 * Connects a surface's model, its burn prompt and its lights to the frame clock. Changes arrive
 * through modelChanged(), which either wakes the clock or draws a single frame; while awake,
 * onFrame() ticks the model and draws until neither the model nor the prompt animates. Layout and
 * environment changes flow the other way, from QML into the model.
 */
#include "surface/ui/SurfaceView.h"

namespace tavrin::surface {

SurfaceView::SurfaceView(SurfaceModel& model, animation::FrameClock& frames, Scheduler& scheduler, QObject* parent)
    : QObject(parent), model_(model), clock_(scheduler.clock()),
      controls_([&model] { return model.controls(); }, scheduler.clock()),
      prompt_(scheduler), environment_([this] { followEnvironment(); }) {
    subscription_ = frames.subscribe(animation::FrameClock::kSixtyHertz, [this](double now) { return onFrame(now); });
    connect(&model_, &SurfaceModel::changed, this, &SurfaceView::modelChanged);
    connect(&lights_, &SurfaceLights::layoutFrameChanged, this, [this] {
        const QRectF frame = lights_.layoutFrame();
        // The model must have the new geometry before the table is rebuilt, because the rebuild
        // asks the model for its controls.
        model_.setGeometry(frame, frame.size());
        controls_.rebuild(); // the table carries the drop boundary of this geometry
    });
    // Gives the lights a first frame, or starts the clock if the model is already animating.
    modelChanged();
}

void SurfaceView::setEnvironment(ui::Environment* environment) {
    if (environment_.follow(environment)) {
        Q_EMIT environmentChanged();
    }
}

void SurfaceView::setOnScreen(bool onScreen) {
    if (onScreen == onScreen_) {
        return;
    }
    onScreen_ = onScreen;
    model_.setOnScreen(onScreen);
    Q_EMIT onScreenChanged();
}

void SurfaceView::followEnvironment() {
    const ui::Environment* environment = environment_.get();
    // With no environment the model keeps the settings it was last given.
    if (!environment) {
        return;
    }
    using Phase = ui::Environment::ScenePhase;
    model_.setReduceMotion(environment->reduceMotion());
    switch (environment->scenePhase()) {
    case Phase::Active:
        model_.setScenePhase(ScenePhase::active);
        break;
    case Phase::Inactive:
        model_.setScenePhase(ScenePhase::inactive);
        break;
    case Phase::Background:
        model_.setScenePhase(ScenePhase::background);
        break;
    }
}

void SurfaceView::setBottomPrompt(std::optional<BottomPromptRequest> request) {
    if (request == prompt_.request()) {
        return;
    }
    prompt_.setRequest(std::move(request));
    // The prompt can animate while the model rests, so a new request has to wake the clock or
    // redraw by itself.
    modelChanged();
}

bool SurfaceView::isAnimating(double now) const {
    // Either one is enough to keep frames coming, so a prompt still fading is not cut off when the
    // model stops.
    return model_.isAnimating() || prompt_.isAnimating(now);
}

void SurfaceView::modelChanged() {
    if (isAnimating(clock_.mediaTime())) {
        subscription_.wake();
    } else {
        // The run that was drawn is over: its last frame clears the lights, then nothing is drawn.
        draw(clock_.mediaTime());
    }
}

bool SurfaceView::onFrame(double now) {
    // The tick comes before the draw so that the frame reflects whatever state it changed.
    model_.tick(now);
    draw(now);
    // Asked after drawing, so the frame in which the animation ends is still shown before the
    // clock stops.
    return isAnimating(now);
}

void SurfaceView::draw(double now) {
    const SurfaceFrame frame = model_.frame(now);
    // The placement goes in before show(), which routes the stored one; in the other order the
    // prompt would lag a tick behind the light.
    lights_.placeBurnPrompt(prompt_.place(frame.effects, now));
    lights_.show(frame, model_.tabReady());
    const TavrinEffects& effects = frame.effects;
    // On a right-edge surface nothing is published, so the ripple state stays as it is.
    if (!effects.rightEdge) {
        ripple_.publish(rippleOf(effects.surfaceBounds, frame.pull, effects.frame, effects.frame.bottom > 0.5F,
                                 frame.reduceMotion));
    }
    // Signals only on a difference, including the step from a running time to none, when the QML
    // property becomes undefined.
    if (frame.artworkTime != artworkTime_) {
        artworkTime_ = frame.artworkTime;
        Q_EMIT artworkTimeChanged();
    }
}

} // namespace tavrin::surface
