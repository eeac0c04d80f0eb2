#pragma once

#include "cube/PhoneCubePairing.h"
#include "cube/ui/PhonePeerCubeScreen.h"
#include "preview/PairingCubeFlights.h"
#include "platform/animation/FrameClock.h"
#include "platform/runtime/Scheduler.h"
#include "ui/Environment.h"
#include "ui/ScreenShooter.h"

namespace tavrin::shot {

// The cube passed between two phones in a named state, on a clock of its own.
struct PhoneCubeModels {
    // `controls` are those of the phone edge whose light the view drives; none: nothing is lit.
    PhoneCubeModels(ui::Environment& environment, QSizeF size, std::function<surface::TavrinControls()> controls = {});

    // parked, revealed, grip-receiving, grip-sending, confirmation, departure, chooser, hint-exiting,
    // offers (three phones offer theirs).
    void prepare(const QString& state);
    ui::ShotRequest request(double scale) const;

    static const QStringList& states();

    ui::Environment& environment;
    QSizeF size;
    ManualScheduler scheduler;
    animation::FrameClock frames{scheduler};
    // What the shot shows; it takes every request.
    cube::PhoneCubeTable pairing;
    std::optional<cube::PhonePeerCube::Inputs> inputs;
    // The failure the last exchange ended with, as the root keeps it for the workspace's alert.
    std::optional<QString> failure;
    // The flight of an accepted cube, which the root draws over the view.
    std::optional<preview::PairingCubeFlight> flight;
    cube::PhonePeerCubeScreen screen;
};

} // namespace tavrin::shot
