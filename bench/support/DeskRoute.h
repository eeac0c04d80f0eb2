#pragma once

// The way a tab's lift sends to the desktop, as the application puts it together: the outgoing queue,
// its view of the desktop's link and the left edge's surface model over that link, appeared and ready.

#include "outgoing/OutgoingLink.h"
#include "outgoing/PhoneOutgoingTransfer.h"
#include "platform/haptics/NoHapticDevice.h"
#include "platform/runtime/Scheduler.h"
#include "surface/FeedbackSink.h"
#include "surface/SurfaceHaptics.h"
#include "surface/SurfaceModel.h"
#include "surface/TavrinHaptics.h"
#include "surface/TavrinSurfaceLink.h"

#include <QSizeF>
#include <memory>

namespace tavrin::bench {

// Over a window of `window` points. Main thread; the link must outlive it.
struct DeskRoute {
    DeskRoute(Scheduler& scheduler, link::TavrinLink& link, QSizeF window);

    std::shared_ptr<outgoing::PhoneOutgoingTransfer> queue;
    outgoing::TavrinOutgoingLink queueLink;
    surface::TavrinSurfaceLink surfaceLink;
    haptics::NoHapticDevice device;
    surface::TavrinHaptics driver;
    surface::DriverHaptics haptics{driver};
    surface::HapticFeedbackSink feedback{device};
    surface::SurfaceModel edge;
};

} // namespace tavrin::bench
