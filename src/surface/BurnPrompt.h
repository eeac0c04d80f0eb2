#pragma once

#include "platform/animation/Animation.h"
#include "surface/EffectFrame.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>

namespace tavrin::surface {

// The text the bottom light draws as its burn prompt.
struct PromptText {
    QString title;
    QSizeF size;
    double bleed = 5;
    int dynamicTypeSize = 0; // the environment's text size step
    double displayScale = 1;

    bool operator==(const PromptText&) const = default;
};

// The prompt as the light draws it: its text and the uniform of its quad.
struct BurnPrompt {
    PromptText text;
    BurnPromptFrame frame;
};

// Where the content placed the burn prompt, in global coordinates.
struct BurnPromptSample {
    QPointF center;
    float angle = 0; // radians
    float opacity = 0;
    PromptText text;

    // The prompt in the coordinates of `rect` (the surface's global frame).
    BurnPrompt relative(const QRectF& rect) const;
};

// Gathers the placements the content reports in one pass: a later one replaces the current one, an
// empty later one keeps it.
inline void reducePlacement(std::optional<BurnPromptSample>& current, std::optional<BurnPromptSample> next) {
    if (next) {
        current = std::move(next);
    }
}

// How the bottom prompt moves in and out; `motion` is false under reduced motion.
struct BottomPromptMotion {
    static constexpr double kBottomInset = 280.6;

    double progress = 0; // 0 hidden ... 1 shown
    double phase = 0;    // breathing phase, radians
    double travel = 0;   // how far below its place the text rises from

    // The placement for the prompt laid out in `rect` (global); none while it is fully hidden.
    std::optional<BurnPromptSample> sample(const QRectF& rect, PromptText text) const;
};

// The prompt's motion for this frame, and the animation of a change of whether it shows.
struct BottomPromptState {
    BottomPromptMotion motion;
    animation::Animation change;
};
BottomPromptState bottomPromptState(const EffectFrame& frame, bool promptReady, bool held, bool burningItem);

} // namespace tavrin::surface
