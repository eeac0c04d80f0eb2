/*
 * Drives the pixel transfer demo to a named moment by dragging its cube, letting go where the
 * state needs it, and stepping the clock on from the release. As the clock is advanced by hand,
 * the time since the release is exact and a state gives the same moment each time. The request is
 * made after that and points at the live screen.
 */
#include "DemoShots.h"

#include "app/cube/CubeArtwork.h"

namespace tavrin::shot {

namespace {

// The cube let go fully in at the start of a transfer of the default 4.8 s: the dissolve's progress
// is elapsed / 4.8 after the first 0.64 s.
constexpr double kDuration = demo::DemoState::kDefaultDuration;

} // namespace

DemoModels::DemoModels(ui::Environment& shown, QSizeF screenSize)
    : environment(shown), size(screenSize),
      screen({scheduler, frames, environment, haptics, app::kCubeArtwork, {}, {}, {}}) {}

const QStringList& DemoModels::states() {
    static const QStringList all{QStringLiteral("rest"),           QStringLiteral("pulled-half"),
                                 QStringLiteral("dissolve-early"), QStringLiteral("dissolve-middle"),
                                 QStringLiteral("dissolve-late"),  QStringLiteral("reassembly"),
                                 QStringLiteral("return-flight")};
    return all;
}

void DemoModels::prepare(const QString& state) {
    screen.setStageSize(size);
    screen.setPresented(true);
    scheduler.advance(0.5);
    const double w = size.width();
    const double h = size.height();
    // Moves in equal steps of 1/60 s: 20 steps take a third of a second, 24 take 0.4 s. Counting
    // from 1 makes the last step land exactly on `to`.
    const auto drag = [this](QPointF from, QPointF to, int steps) {
        for (int i = 1; i <= steps; ++i) {
            screen.moveCube(from + (to - from) * (double(i) / steps));
            scheduler.advance(1.0 / 60);
        }
    };
    const QPointF centre(w / 2, h / 2);
    if (state == QLatin1String("pulled-half")) {
        // Half way: the pull is 0.5 at 14 + 0.5 · 204 points from the left edge.
        drag(centre, QPointF(116, h / 2), 20);
        scheduler.advance(0.4);
        return;
    }
    if (state == QLatin1String("return-flight")) {
        // Stops 4 points short of the half-way point at 116; 0.12 s after the release the cube is
        // still on its way back.
        drag(centre, QPointF(120, h / 2), 20);
        screen.releaseCube();
        scheduler.advance(0.12);
        return;
    }
    // With 4.8 s these are 1.2, 2.4, 3.6 and 5.3 s after the release. The -1 marks "rest" and any
    // unknown name, which need no drag.
    const double elapsed = state == QLatin1String("dissolve-early")    ? 0.25 * kDuration
                           : state == QLatin1String("dissolve-middle") ? 0.5 * kDuration
                           : state == QLatin1String("dissolve-late")   ? 0.75 * kDuration
                           : state == QLatin1String("reassembly")      ? kDuration + 0.2 + 0.3
                                                                       : -1;
    if (elapsed < 0) {
        return; // at rest
    }
    // Ends on the left edge itself, at x 0, so the cube is fully in before it is let go.
    drag(centre, QPointF(0, 0.64 * h), 24);
    screen.releaseCube();
    scheduler.advance(elapsed);
}

ui::ShotRequest DemoModels::request(double scale) const {
    return {QStringLiteral("tavrin.demo"),
            QStringLiteral("PixelTransferDemo"),
            {{QStringLiteral("environment"), QVariant::fromValue(&environment)},
             {QStringLiteral("screen"), QVariant::fromValue(const_cast<demo::PixelTransferDemoScreen*>(&screen))}},
            size.toSize(),
            scale};
}

} // namespace tavrin::shot
