#include "ShotSurface.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace tavrin::shot {

bool runUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

ShotSurface::ShotSurface(ManualScheduler& scheduler, animation::FrameClock& frames, const QRectF& frame,
                         bool rightEdge)
    : queue_(outgoing::PhoneOutgoingTransfer::create(scheduler)),
      model_({scheduler, link_, *queue_, queueLink_, feedback_, haptics_, rightEdge, 14}),
      view_(model_, frames, scheduler) {
    view_.lights()->setLayoutFrame(frame);
    model_.appear();
}

} // namespace tavrin::shot
