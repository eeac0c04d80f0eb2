#pragma once

#include "surface/EffectFrame.h"

#include <QRectF>

namespace tavrin::surface {

// The effect block a surface hands its content each frame; the content draws the light from it.
struct TavrinEffects {
    bool tabActive = true;
    EffectFrame frame;
    bool bottomUsesFooter = false;
    bool bottomPromptReady = false;
    bool isBurningItem = false;
    bool rightEdge = false;
    QRectF surfaceBounds;

    // What the edge light draws: the frame while the tab is active and the frame is not a bottom one.
    EffectFrame lightFrame() const;
    // What the light drawn inside the header rows draws.
    EffectFrame aboveHeaderFrame() const;
};

} // namespace tavrin::surface
