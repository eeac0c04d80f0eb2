/*
 * Computes where the bottom burn prompt stands, how it tilts and how opaque it is, and prepares it
 * for drawing. bottomPromptState() picks target values and the animation towards them, sample()
 * turns the values into a global placement, and relative() moves that into the surface's own
 * coordinates.
 */
#include "surface/BurnPrompt.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavrin::surface {

BurnPrompt BurnPromptSample::relative(const QRectF& rect) const {
    const auto f = [](double value) { return static_cast<float>(value); };
    BurnPromptFrame frame;
    frame.pose = {f(center.x() - rect.left()), f(center.y() - rect.top()), angle, opacity};
    // The quad grows by the bleed on each side: text of 200 × 40 with a bleed of 5 needs 210 × 50.
    frame.geometry = {f(text.size.width() + 2 * text.bleed), f(text.size.height() + 2 * text.bleed), f(text.bleed), 0};
    frame.viewport[0] = f(rect.width());
    frame.viewport[1] = f(rect.height());
    return {text, frame};
}

std::optional<BurnPromptSample> BottomPromptMotion::sample(const QRectF& rect, PromptText text) const {
    // Only the opacity is clamped. The position below uses the raw progress, so a spring that
    // overshoots 1 carries the text slightly above its place.
    const float opacity = static_cast<float>(std::clamp(progress, 0.0, 1.0));
    if (!(opacity > 0)) {
        return std::nullopt;
    }
    const double x = rect.center().x();
    // The text rises from `travel` below its place and bobs up by at most 8 with the breath.
    const double y = travel * (1 - progress) + rect.center().y() - 4 * (1 - std::cos(phase));
    text.size = rect.size();
    text.bleed = 5;
    // The tilt stays within π/120, or 1.5 degrees, to either side.
    return BurnPromptSample{{x, y}, static_cast<float>(std::sin(phase) * std::numbers::pi / 120), opacity, text};
}

BottomPromptState bottomPromptState(const EffectFrame& frame, bool promptReady, bool held, bool burningItem) {
    const bool motion = frame.motion.z > 0;
    const bool showing = promptReady && held;
    // Without motion, phase and travel are 0, so the prompt fades in place.
    BottomPromptMotion values{showing ? 1.0 : 0.0, motion ? frame.burnBreathPhase : 0.0, motion ? 316.6 : 0.0};
    if (motion && showing) {
        return {values, animation::Animation::spring(0.34, 0.66)};
    }
    // Reached only when the prompt is hiding: a burning item gives it 0.4 seconds to go, anything
    // else 0.2.
    if (motion && burningItem) {
        return {values, animation::Animation::easeInOut(0.4)};
    }
    return {values, animation::Animation::easeOut(0.2)};
}

} // namespace tavrin::surface
