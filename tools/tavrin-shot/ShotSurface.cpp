/*
 * Sets up a surface over an idle queue for rendering, with a fixed ripple and a bounded wait on
 * the event loop beside it.
 */
#include "ShotSurface.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace tavrin::shot {

surface::PhoneTavrinRipple shotRipple(const QRectF& bounds, bool bottom) {
    surface::EffectFrame frame;
    frame.geometry.w = 1;
    frame.pulsePhase = 1.2F;
    frame.gradient = {0.2F, 0.4F, 0.6F, 0.5F};
    frame.motion.x = 0.8F;
    return surface::rippleOf(bounds, 0.85F, frame, bottom, false);
}

bool runUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Asked once more after the loop, so a condition met right at the deadline still counts.
    return done();
}

ShotSurface::ShotSurface(Scheduler& scheduler, animation::FrameClock& frames, const QRectF& frame,
                         bool rightEdge)
    : queue_(outgoing::PhoneOutgoingTransfer::create(scheduler)),
      model_({scheduler, link_, *queue_, queueLink_, feedback_, haptics_, rightEdge, 14}),
      view_(model_, frames, scheduler) {
    // The lights get their layout frame before the model appears.
    view_.lights()->setLayoutFrame(frame);
    model_.appear();
}

} // namespace tavrin::shot
