#pragma once

namespace tavrin::surface {

// One request for the recovery plume and toast after a burn.
struct TavrinRecoveryCue {
    double startedAt = 0; // media time
    bool reduceMotion = false;

    bool operator==(const TavrinRecoveryCue&) const = default;
};

} // namespace tavrin::surface
