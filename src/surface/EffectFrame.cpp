/*
 * Compares two frames field by field without their padding, so a new field must be added here by
 * hand or a change in it goes unnoticed; unlike in a byte comparison, 0 equals -0.
 */
#include "surface/EffectFrame.h"

namespace tavrin::surface {

bool EffectFrame::operator==(const EffectFrame& other) const {
    return geometry == other.geometry && motion == other.motion && approach == other.approach &&
           pulsePhase == other.pulsePhase && pulsePull == other.pulsePull && exitAmount == other.exitAmount &&
           gradient == other.gradient && confirmation == other.confirmation && bottom == other.bottom &&
           lightHeadroom == other.lightHeadroom && headerLightFraction == other.headerLightFraction &&
           lightAboveHeader == other.lightAboveHeader && burnBreathPhase == other.burnBreathPhase &&
           burnBurst == other.burnBurst && burnShape == other.burnShape;
}

} // namespace tavrin::surface
