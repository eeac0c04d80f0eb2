#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace tavrin::net {

// How the bytes a connection read reached the main thread: how many hand-offs from the I/O thread it
// took, and the delay from a buffer's arrival there until the main thread took it up, in buckets an
// eighth of an octave wide (about 9 %) from 100 ns to 100 ms, so it stays small however long it runs.
class DeliveryStats {
public:
    void record(std::size_t bytes, std::chrono::nanoseconds delay);

    std::uint64_t handOffs() const { return handOffs_; }
    std::uint64_t bytes() const { return bytes_; }
    // The delay below which the fraction `q` of the hand-offs came (the upper edge of its bucket, or
    // about 105 ms for those beyond); 0 without any.
    std::chrono::nanoseconds delayQuantile(double q) const;
    // What was recorded after `earlier`, a copy of these statistics taken before.
    DeliveryStats since(const DeliveryStats& earlier) const;

private:
    static constexpr int kStepsPerOctave = 8;
    static constexpr int kBuckets = 20 * kStepsPerOctave; // 100 ns · 2^20 ≈ 105 ms
    static constexpr double kSmallest = 100.0;            // ns

    std::uint64_t handOffs_ = 0;
    std::uint64_t bytes_ = 0;
    std::array<std::uint32_t, kBuckets + 1> counts_{}; // the last one holds everything longer
};

} // namespace tavrin::net
