/*
 * Keeps a histogram of hand-off delays on a logarithmic scale; quantiles come from walking its
 * counts, so they are only as fine as a bucket.
 */
#include "platform/net/DeliveryStats.h"

#include <algorithm>
#include <cmath>

namespace tavrin::net {

void DeliveryStats::record(std::size_t bytes, std::chrono::nanoseconds delay) {
    ++handOffs_;
    bytes_ += bytes;
    const double nanoseconds = std::max<double>(static_cast<double>(delay.count()), kSmallest);
    // 200 ns is one octave above 100 ns, so it lands in bucket 8.
    const auto bucket = static_cast<int>(std::floor(std::log2(nanoseconds / kSmallest) * kStepsPerOctave));
    ++counts_[static_cast<std::size_t>(std::clamp(bucket, 0, kBuckets))];
}

// The counts are unsigned: subtracting a snapshot that is not an earlier one of these statistics
// would wrap around.
DeliveryStats DeliveryStats::since(const DeliveryStats& earlier) const {
    DeliveryStats later = *this;
    later.handOffs_ -= earlier.handOffs_;
    later.bytes_ -= earlier.bytes_;
    for (std::size_t bucket = 0; bucket < counts_.size(); ++bucket) {
        later.counts_[bucket] -= earlier.counts_[bucket];
    }
    return later;
}

std::chrono::nanoseconds DeliveryStats::delayQuantile(double q) const {
    if (handOffs_ == 0) {
        return std::chrono::nanoseconds(0);
    }
    const auto wanted = static_cast<std::uint64_t>(std::ceil(q * static_cast<double>(handOffs_)));
    std::uint64_t seen = 0;
    for (int bucket = 0; bucket <= kBuckets; ++bucket) {
        seen += counts_[static_cast<std::size_t>(bucket)];
        // With q = 0.5 and 3 hand-offs the second one decides. At least 1 is required, so q = 0
        // does not stop at an empty first bucket.
        if (seen >= std::max<std::uint64_t>(wanted, 1)) {
            // The last bucket has no upper edge: its lower one stands for it.
            const int edge = std::min(bucket + 1, kBuckets);
            return std::chrono::nanoseconds(static_cast<std::int64_t>(
                kSmallest * std::exp2(static_cast<double>(edge) / kStepsPerOctave)));
        }
    }
    return std::chrono::nanoseconds(0);
}

} // namespace tavrin::net
