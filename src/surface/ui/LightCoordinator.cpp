/*
 * Decides whether a frame needs a draw and assembles the scene for it. Frames arriving before the
 * renderer is ready are only remembered; rendererReady replays the latest through render.
 */
#include "surface/ui/LightCoordinator.h"

#include <algorithm>

namespace tavrin::surface {

namespace {

constexpr double kEmbersHeadroomCap = 1.65;

} // namespace

bool frameNeedsDrawing(EffectPass pass, const EffectFrame& frame) {
    if (pass == EffectPass::Embers) {
        return frame.burnBurst.w > 1;
    }
    // The second case keeps a burst on the bottom edge drawing after the intensity has reached
    // zero.
    return frame.geometry.w > 0 || (frame.bottom > 0.5f && frame.burnBurst.w == 1 && frame.burnBurst.z < 0.9f);
}

// Never below 1: a potential of 0.5 gives 1, and 4 gives 4, or 1.65 for embers.
float lightHeadroom(double potential, EffectPass pass) {
    double headroom = std::max(potential, 1.0);
    if (pass == EffectPass::Embers) {
        headroom = std::min(headroom, kEmbersHeadroomCap);
    }
    return static_cast<float>(headroom);
}

float screenLightHeadroom(EffectPass pass) {
    constexpr double kStandardRangeOnly = 1.0;
    return lightHeadroom(kStandardRangeOnly, pass);
}

LightCoordinator::LightCoordinator(EffectPass pass, Rasterise rasterise) : pass_(pass), rasterise_(std::move(rasterise)) {}

bool LightCoordinator::render(const EffectFrame& frame, const std::optional<BurnPrompt>& prompt, float headroom) {
    pendingFrame_ = frame;
    pendingPrompt_ = prompt;
    if (!rendererReady_) {
        return false;
    }
    // Must be read before the scene is overwritten, as it describes the previous one.
    const bool wasShowing = sceneLights();

    if (prompt && prompt->text != renderedText_) {
        QImage image = rasterise_(prompt->text);
        // A failed rasterisation leaves the text unrecorded, so the next frame tries again;
        // meanwhile the old image is not shown for the new text.
        if (!image.isNull()) {
            promptImage_ = std::move(image);
            renderedText_ = prompt->text;
            ++promptImageKey_;
        }
    }
    const bool promptShows = prompt && !promptImage_.isNull() && renderedText_ == prompt->text;
    scene_.prompt = promptShows ? std::optional<BurnPromptFrame>(prompt->frame) : std::nullopt;
    scene_.promptImage = promptShows ? promptImage_ : QImage();
    // Keys of real images start at 1, so 0 means no prompt.
    scene_.promptImageKey = promptShows ? promptImageKey_ : 0;
    scene_.frame = frame;

    // One more draw after the light has gone clears it; after that an idle surface draws nothing.
    if (frameNeedsDrawing(pass_, frame) || scene_.prompt || wasShowing) {
        scene_.frame.lightHeadroom = headroom;
        return true;
    }
    return false;
}

bool LightCoordinator::rendererReady(float headroom) {
    rendererReady_ = true;
    return render(pendingFrame_, pendingPrompt_, headroom);
}

} // namespace tavrin::surface
