/*
 * Evaluates a damped spring in closed form, so a later time can be read without stepping, and maps
 * raw numbers to directions.
 */
#include "surface/TavrinPull.h"

#include <algorithm>
#include <cmath>

namespace tavrin::surface {

std::optional<TavrinDirection> directionFromRaw(float raw) {
    if (raw == 0.0F) {
        return TavrinDirection::entrance;
    }
    if (raw == 1.0F) {
        return TavrinDirection::exit;
    }
    return std::nullopt;
}

TavrinPull::State TavrinPull::sample(double t) const {
    const double dt = std::max(t - sampledAt, 0.0);
    const double d = position - target;
    const double decay = std::exp(-kRate * dt);
    // The offset is decay * (d + dt * drive); in its derivative the kRate * d terms cancel,
    // leaving the velocity below.
    const double drive = velocity + kRate * d;
    return {target + decay * (d + dt * drive), decay * (velocity - kRate * dt * drive)};
}

void TavrinPull::retarget(double newTarget, double t) {
    const State now = sample(t);
    *this = {t, now.position, now.velocity, newTarget};
}

} // namespace tavrin::surface
