#pragma once

#include "platform/animation/FrameClock.h"
#include "platform/runtime/Scheduler.h"
#include "surface/ui/EffectFrameFeed.h"
#include "surface/ui/RecoveryPlume.h"
#include "surface/ui/SurfaceLights.h"
#include "ui/ScreenShooter.h"

#include <QSizeF>

namespace tavrin::shot {

// What the edge lights are shown with: the side and bottom lights' feeds, a recovery plume on a clock
// of its own that a state moves forward by hand, and the lights of a whole surface.
struct EdgeModels {
    surface::EffectFrameFeed sideLight;
    surface::EffectFrameFeed bottomLight;
    surface::SurfaceLights surfaceLights;
    ManualScheduler scheduler;
    animation::FrameClock frames{scheduler};
    surface::RecoveryPlume plume{frames, scheduler};
    bool showsPlume = false;
};

// The frames the edge light is shown with in tavrin-shot's states, for a surface of `size` points.
struct EdgeScenes {
    // Above a footer that sits this far above the bottom edge.
    static constexpr double kPlumeBottomInset = 34;

    static void idle(surface::EffectFrameFeed& side, surface::EffectFrameFeed& bottom);
    static void pulledLeft(surface::EffectFrameFeed& side, QSizeF size, float pull);
    static void receipt(surface::EffectFrameFeed& side, QSizeF size);
    static void burnPrompt(surface::EffectFrameFeed& bottom, QSizeF size);
    // The plume `elapsed` seconds after its cue.
    static void recoveryPlume(EdgeModels& models, QSizeF size, double elapsed);

    // The edge lights of `models` over the shots' backdrop, in a surface of `size`.
    static ui::ShotRequest request(EdgeModels& models, QSize size, double scale);
};

// A surface over a stand-in tab, in the states the surface's shots show: one tick of its lights.
struct SurfaceScenes {
    static surface::SurfaceLightFrame tick(QSizeF size);
    static void idle(surface::SurfaceLights& lights, QSizeF size);
    // Pulled toward the left edge (the desktop's), or the right (another phone's).
    static void pulled(surface::SurfaceLights& lights, QSizeF size, float pull, bool rightEdge);
    // An item held over the bottom target with the prompt placed.
    static void burn(surface::SurfaceLights& lights, QSizeF size);

    static ui::ShotRequest request(EdgeModels& models, QSize size, double scale);
};

} // namespace tavrin::shot
