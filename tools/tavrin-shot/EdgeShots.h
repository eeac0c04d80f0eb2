#pragma once

#include "platform/animation/FrameClock.h"
#include "platform/runtime/Scheduler.h"
#include "surface/ui/EffectFrameFeed.h"
#include "surface/ui/RecoveryPlume.h"
#include "ui/ScreenShooter.h"

#include <QSizeF>

namespace tavrin::shot {

// What the edge lights are shown with: the side and bottom lights' feeds, and a recovery plume on a
// clock of its own that a state moves forward by hand.
struct EdgeModels {
    surface::EffectFrameFeed sideLight;
    surface::EffectFrameFeed bottomLight;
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

} // namespace tavrin::shot
