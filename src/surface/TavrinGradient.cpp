/*
 * Times a light run from the pull's entry into the drop zone and follows its retreat from the
 * peak. update() must see the pull as it changes; frame() only samples the state left by it.
 */
#include "surface/TavrinGradient.h"

#include "surface/SurfaceGeometry.h"

#include <algorithm>

namespace tavrin::surface {

void TavrinGradient::update(double pull, double t) {
    const bool inZone = pull >= kDropZonePull;
    if (inZone && !isInDropZone) {
        bool restart = !startedAt.has_value();
        if (!restart) {
            const double retreated = std::clamp(retreat.sample(t).position, 0.0, 1.0);
            // The light had almost completely retreated: a new entry starts a new run.
            restart = !isEngagedWide(peakPull - retreated);
        }
        if (restart) {
            startedAt = t;
            peakPull = pull;
            retreat = {t, 0, 0, 0};
        }
    }
    isInDropZone = inZone;
    if (!startedAt) {
        return;
    }
    // A peak of 0.9 and a pull of 0.3 give a retreat target of 0.6. An unchanged target is not
    // sent again, so the motion under way continues.
    peakPull = std::max(peakPull, pull);
    if (retreat.target != peakPull - pull) {
        retreat.retarget(peakPull - pull, t);
    }
}

Float4 TavrinGradient::frame(double t, bool steady) const {
    if (steady) {
        return {1.0F, 0.0F, 1.02F, 0.0F};
    }
    if (!startedAt) {
        return {};
    }
    const double age = std::max(t - *startedAt, 0.0);
    return {static_cast<float>(std::min(age / 0.66, 1.0)),
            static_cast<float>(std::clamp(retreat.sample(t).position, 0.0, 1.0)), static_cast<float>(age), 0.0F};
}

} // namespace tavrin::surface
