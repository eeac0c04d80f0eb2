/*
 * Picks between the composed frame and the idle one for each light drawn.
 */
#include "surface/TavrinEffects.h"

namespace tavrin::surface {

EffectFrame TavrinEffects::lightFrame() const {
    return tabActive && frame.bottom <= 0.5F ? frame : idleEffectFrame();
}

EffectFrame TavrinEffects::aboveHeaderFrame() const {
    // The negated comparisons also send NaN to idle.
    if (!(frame.headerLightFraction > 0.0F) || !(frame.bottom <= 0.5F)) {
        return idleEffectFrame();
    }
    EffectFrame header = frame;
    header.lightAboveHeader = 1;
    return header;
}

} // namespace tavrin::surface
