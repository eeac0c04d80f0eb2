#pragma once

#include "platform/animation/FrameClock.h"
#include "platform/runtime/Scheduler.h"
#include "surface/ui/EffectFrameFeed.h"
#include "ShotSurface.h"
#include "surface/ui/RecoveryPlume.h"
#include "ui/ScreenShooter.h"

#include <QSizeF>
#include <optional>

namespace tavrin::shot {

// What the edge lights are shown with: the side and bottom lights' feeds, a recovery plume on a clock
// of its own that a state moves forward by hand, and a whole surface on the same clock.
struct EdgeModels {
    surface::EffectFrameFeed sideLight;
    surface::EffectFrameFeed bottomLight;
    ManualScheduler scheduler;
    animation::FrameClock frames{scheduler};
    surface::RecoveryPlume plume{frames, scheduler};
    bool showsPlume = false;
    std::optional<ShotSurface> surface;

    EdgeModels() = default;
    EdgeModels(const EdgeModels&) = delete;
    EdgeModels& operator=(const EdgeModels&) = delete;
    // The surface's timed clean-ups (bursts, receipts, embers) run to their end first: a clean-up still
    // asleep on the clock when it goes would never be resumed, and its frame would leak.
    ~EdgeModels() { scheduler.advance(kCleanUps); }

    static constexpr double kCleanUps = 10;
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

// A surface over a stand-in tab in the states the surface's shots show, its model driven through
// its controls as a tab's drags would and its clock moved on until the light has settled.
struct SurfaceScenes {
    static constexpr double kSettle = 1.5;

    static void idle(EdgeModels& models, QSizeF size);
    // An item dragged to where the side pull is 0.75, toward the left edge (the desktop's) or the
    // right (another phone's).
    static void pulled(EdgeModels& models, QSizeF size, bool rightEdge);
    // An item released past the drop boundary, sent and confirmed: the receipt plays and the send's
    // flash flies into the edge.
    static void receipt(EdgeModels& models, QSizeF size);
    // An item held over the bottom target, the tab's prompt laid out in `promptRect` above it.
    static void burn(EdgeModels& models, QSizeF size);
    static QRectF promptRect(QSizeF size);

    static ui::ShotRequest request(EdgeModels& models, QSize size, double scale);
};

} // namespace tavrin::shot
