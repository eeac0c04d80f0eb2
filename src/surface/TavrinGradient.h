#pragma once

#include "surface/EffectFrame.h"
#include "surface/SurfaceGeometry.h"
#include "surface/TavrinPull.h"

#include <optional>

namespace tavrin::surface {

// The drop-zone gradient of one light run. It arms when the pull first reaches the drop zone
// (kDropZonePull), then follows how far the pull has retreated from its peak.
struct TavrinGradient {
    std::optional<double> startedAt;
    double peakPull = 0;
    TavrinPull retreat;
    bool isInDropZone = false;

    bool operator==(const TavrinGradient&) const = default;

    void update(double pull, double t);
    // The frame's gradient lanes; `steady` asks for the fixed full value.
    Float4 frame(double t, bool steady) const;
};

} // namespace tavrin::surface
