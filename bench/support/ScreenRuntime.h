#pragma once

#include "platform/animation/FrameClock.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Scheduler.h"

#include <QQmlEngine>

namespace tavrin::bench {

// What the screens of one benchmark run on: the system clock, the scheduler, the frame clock and a QML
// engine that draws the symbol images.
struct ScreenRuntime {
    ScreenRuntime();

    SystemClock clock;
    QtScheduler scheduler{clock};
    animation::FrameClock frames{scheduler};
    QQmlEngine engine;
};

} // namespace tavrin::bench
