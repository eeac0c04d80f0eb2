#pragma once

#include <cmath>

namespace tavrin::surface {

// min(x, 1) for x >= 0, else 0; not-a-number gives 0.
inline double clamp01(double x) { return x >= 0 ? (x < 1 ? x : 1.0) : 0.0; }
inline float clamp01f(float x) { return x >= 0 ? (x < 1 ? x : 1.0F) : 0.0F; }

// The smoothstep of every fade and reopening, in single precision on a clamped value.
inline float smoothstep(double x) {
    const float c = static_cast<float>(clamp01(x));
    return c * c * (3.0F - 2.0F * c);
}
// The same curve in double precision, for motion that is worked out in doubles end to end.
inline double smoothstepDouble(double x) {
    const double c = clamp01(x);
    return c * c * (3 - 2 * c);
}
// x³(6x² − 15x + 10) of the clamped value: eases in and out with no jerk at either end.
inline double smootherstep(double x) {
    const double c = clamp01(x);
    return c * c * c * (c * (6 * c - 15) + 10);
}

} // namespace tavrin::surface
