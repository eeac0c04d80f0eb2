#pragma once

#include <optional>

namespace tavrin::surface {

// Which way a light run carries things: into the edge (entrance) or out of it (exit).
enum class TavrinDirection { entrance, exit };

inline float rawValue(TavrinDirection direction) { return direction == TavrinDirection::exit ? 1.0F : 0.0F; }
// Exactly 0 and 1 name a direction; anything else names none.
std::optional<TavrinDirection> directionFromRaw(float raw);

// A critically damped spring (rate 7.4 per second) sampled at `sampledAt`.
struct TavrinPull {
    static constexpr double kRate = 7.4;

    double sampledAt = 0;
    double position = 0;
    double velocity = 0;
    double target = 0;

    bool operator==(const TavrinPull&) const = default;

    struct State {
        double position;
        double velocity;
    };
    // Times before `sampledAt` count as `sampledAt`.
    State sample(double t) const;
    // Continues from where the spring is at `t`, toward `newTarget`.
    void retarget(double newTarget, double t);
};

} // namespace tavrin::surface
