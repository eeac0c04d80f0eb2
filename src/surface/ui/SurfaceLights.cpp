/*
 * Splits a surface's frame into what each light shows and publishes it to the feeds. routeLights
 * is a pure function of the frame, the tab's readiness and the last placement; show() applies its
 * result, then signals QML. Layout signals go out only on a change, because bindings lay content
 * out by them.
 */
#include "surface/ui/SurfaceLights.h"

namespace tavrin::surface {

namespace {

// Compares just the values exposed as QML properties, so a tick that changes only the light's own
// frame causes no new layout.
bool sameLayout(const TavrinEffects& a, const TavrinEffects& b) {
    return a.tabActive == b.tabActive && a.rightEdge == b.rightEdge && a.bottomUsesFooter == b.bottomUsesFooter &&
           a.bottomPromptReady == b.bottomPromptReady && a.isBurningItem == b.isBurningItem &&
           a.surfaceBounds == b.surfaceBounds;
}

} // namespace

RoutedLights routeLights(const SurfaceFrame& frame, bool tabReady, const std::optional<BurnPromptSample>& placement) {
    RoutedLights lights;
    lights.side = frame.effects.lightFrame();
    lights.header = frame.effects.aboveHeaderFrame();
    lights.bottom = frame.bottomLight;
    // A placement kept from earlier is not drawn while the tab is not ready.
    if (tabReady && placement) {
        lights.prompt = placement->relative(frame.effects.surfaceBounds);
    }
    lights.embers = frame.emberLight;
    if (frame.effects.tabActive) {
        lights.flash = frame.flash;
    }
    return lights;
}

void SurfaceLights::setLayoutFrame(const QRectF& frame) {
    if (frame == layoutFrame_) {
        return;
    }
    layoutFrame_ = frame;
    Q_EMIT layoutFrameChanged();
}

void SurfaceLights::show(const SurfaceFrame& frame, bool tabReady) {
    const bool layoutChanged = !sameLayout(frame.effects, last_);
    // Stored before the signal below, since the getters that bindings call in response read last_.
    last_ = frame.effects;
    RoutedLights lights = routeLights(frame, tabReady, placement_);
    side_.show(lights.side);
    header_.show(lights.header);
    bottom_.show(lights.bottom, lights.prompt);
    embers_.show(lights.embers);
    // Signals on each tick with a flash, and once more when it ends so that its last drawing is
    // removed; with no flash before or now it stays quiet.
    if (lights.flash || flash_) {
        flash_ = std::move(lights.flash);
        Q_EMIT flashChanged();
    }
    if (layoutChanged) {
        Q_EMIT effectsChanged();
    }
}

} // namespace tavrin::surface
