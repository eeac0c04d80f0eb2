#include "ShotSurface.h"

namespace tavrin::shot {

ShotSurface::ShotSurface(ManualScheduler& scheduler, animation::FrameClock& frames, const QRectF& frame,
                         bool rightEdge)
    : queue_(outgoing::PhoneOutgoingTransfer::create(scheduler)),
      model_({scheduler, link_, *queue_, queueLink_, feedback_, haptics_, rightEdge, 14}),
      view_(model_, frames, scheduler) {
    view_.lights()->setLayoutFrame(frame);
    model_.appear();
}

} // namespace tavrin::shot
