/*
 * Builds the surface model over the queue, links and haptics it refers to, then gives it its
 * geometry and a ready, active tab before it appears.
 */
#include "DeskRoute.h"

namespace tavrin::bench {

DeskRoute::DeskRoute(Scheduler& scheduler, link::TavrinLink& link, QSizeF window)
    : queue(outgoing::PhoneOutgoingTransfer::create(scheduler)), queueLink(link), surfaceLink(link),
      driver(device, scheduler.clock()),
      edge({scheduler, surfaceLink, *queue, queueLink, feedback, haptics, false, 14}) {
    surfaceLink.connect(edge);
    edge.setGeometry(QRectF(QPointF(0, 0), window), window);
    edge.setTabReady(true);
    edge.setTabActive(true);
    edge.appear();
}

} // namespace tavrin::bench
