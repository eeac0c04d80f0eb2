#pragma once

#include <cstdint>

namespace tavrin::demo {

// The demo's 64-bit linear congruential generator. A seed always gives the same draws, so the dissolve
// and the symbol stream look the same on every run.
class DemoRandom {
public:
    explicit DemoRandom(std::uint64_t seed) : state_(seed) {}

    // A draw in [0, 1) with 24 bits: the state's top 24 bits after one step (wrapping mod 2^64).
    double next() {
        state_ = state_ * 0x27BB2EE687B0B0FDULL + 0xB504F32DULL;
        return static_cast<double>(state_ >> 40) / 16777216.0;
    }

private:
    std::uint64_t state_;
};

} // namespace tavrin::demo
