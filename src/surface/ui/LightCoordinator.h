#pragma once

#include "surface/BurnPrompt.h"
#include "surface/ui/EffectDrawPlan.h"

#include <QImage>
#include <functional>
#include <optional>

namespace tavrin::surface {

// Whether a frame lights anything in a pass: embers while a file burst plays; the other passes while
// the light has intensity or a clipboard burst is still young on the bottom edge.
bool frameNeedsDrawing(EffectPass pass, const EffectFrame& frame);

// The headroom a pass may light up to on a screen that can show `potential` times standard white.
float lightHeadroom(double potential, EffectPass pass);
// The headroom a pass may light up to on this device's screens: the desktop's windows show standard
// range only.
float screenLightHeadroom(EffectPass pass);

// What the light view hands its renderer for the next draw.
struct LightScene {
    EffectFrame frame = idleEffectFrame();
    std::optional<BurnPromptFrame> prompt;
    QImage promptImage; // gamma-encoded, premultiplied RGBA8; null without a prompt
    quint64 promptImageKey = 0; // changes when the image does
};

// Decides, per frame the surface hands over, whether the light draws, and keeps the burn prompt's
// rasterised text until the text changes. It does no drawing itself: `draw` is asked for a draw.
class LightCoordinator {
public:
    using Rasterise = std::function<QImage(const PromptText&)>;

    LightCoordinator(EffectPass pass, Rasterise rasterise);

    EffectPass pass() const { return pass_; }

    // Records the frame and prompt; returns true when the renderer must draw the scene now. Until the
    // renderer is ready only the latest frame is kept.
    bool render(const EffectFrame& frame, const std::optional<BurnPrompt>& prompt, float headroom);
    // The renderer exists: draw the latest frame received while it was made.
    bool rendererReady(float headroom);

    // The scene the renderer draws next.
    const LightScene& scene() const { return scene_; }
    // Whether that scene lights anything (a light, or the burn prompt).
    bool sceneLights() const { return frameNeedsDrawing(pass_, scene_.frame) || scene_.prompt.has_value(); }

private:
    const EffectPass pass_;
    Rasterise rasterise_;
    bool rendererReady_ = false;
    EffectFrame pendingFrame_ = idleEffectFrame();
    std::optional<BurnPrompt> pendingPrompt_;
    std::optional<PromptText> renderedText_;
    QImage promptImage_;
    quint64 promptImageKey_ = 0;
    LightScene scene_;
};

} // namespace tavrin::surface
