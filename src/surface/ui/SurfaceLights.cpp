#include "surface/ui/SurfaceLights.h"

namespace tavrin::surface {

namespace {

bool sameLayout(const TavrinEffects& a, const TavrinEffects& b) {
    return a.tabActive == b.tabActive && a.rightEdge == b.rightEdge && a.bottomUsesFooter == b.bottomUsesFooter &&
           a.bottomPromptReady == b.bottomPromptReady && a.isBurningItem == b.isBurningItem &&
           a.surfaceBounds == b.surfaceBounds;
}

} // namespace

RoutedLights routeLights(const SurfaceLightFrame& frame, const std::optional<BurnPromptSample>& placement) {
    RoutedLights lights;
    lights.side = frame.effects.lightFrame();
    lights.header = frame.effects.aboveHeaderFrame();
    lights.bottom = frame.bottom;
    if (frame.tabReady && placement) {
        lights.prompt = placement->relative(frame.effects.surfaceBounds);
    }
    lights.embers = frame.embers;
    return lights;
}

void SurfaceLights::setLayoutFrame(const QRectF& frame) {
    if (frame == layoutFrame_) {
        return;
    }
    layoutFrame_ = frame;
    Q_EMIT layoutFrameChanged();
}

void SurfaceLights::show(const SurfaceLightFrame& frame) {
    const bool layoutChanged = !sameLayout(frame.effects, last_.effects);
    last_ = frame;
    const RoutedLights lights = routeLights(frame, placement_);
    side_.show(lights.side);
    header_.show(lights.header);
    bottom_.show(lights.bottom, lights.prompt);
    embers_.show(lights.embers);
    if (layoutChanged) {
        Q_EMIT effectsChanged();
    }
}

} // namespace tavrin::surface
