#pragma once

#include "demo/ui/PixelTransferDemoScreen.h"
#include "platform/animation/FrameClock.h"
#include "platform/haptics/NoHapticDevice.h"
#include "platform/runtime/Scheduler.h"
#include "ui/Environment.h"
#include "ui/ScreenShooter.h"

#include <QSizeF>
#include <QStringList>

namespace tavrin::shot {

// The pixel-transfer demonstration in a named state, on a clock of its own: the cube driven as a finger
// would drive it, and the clock moved on to the moment the state shows.
struct DemoModels {
    DemoModels(ui::Environment& environment, QSizeF size);

    // rest, pulled-half, dissolve-early, dissolve-middle, dissolve-late, reassembly, return-flight.
    void prepare(const QString& state);
    ui::ShotRequest request(double scale) const;

    static const QStringList& states();

    ui::Environment& environment;
    QSizeF size;
    ManualScheduler scheduler;
    animation::FrameClock frames{scheduler};
    haptics::NoHapticDevice haptics;
    demo::PixelTransferDemoScreen screen;
};

} // namespace tavrin::shot
