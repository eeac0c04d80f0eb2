#include "platform/net/DeliveryStats.h"

#include <gtest/gtest.h>

namespace tavrin::net {
namespace {

using std::chrono::nanoseconds;

TEST(DeliveryStats, CountsHandOffsAndReadsDelaysToWithinABucket) {
    DeliveryStats stats;
    EXPECT_EQ(stats.delayQuantile(0.5), nanoseconds(0)) << "nothing yet";
    // 98 quick hand-offs of 50 µs, one of 2 ms, one beyond the last bucket.
    for (int i = 0; i < 98; ++i) {
        stats.record(1000, nanoseconds(50'000));
    }
    stats.record(1000, nanoseconds(2'000'000));
    stats.record(1000, nanoseconds(1'000'000'000));
    EXPECT_EQ(stats.handOffs(), 100u);
    EXPECT_EQ(stats.bytes(), 100'000u);
    const struct {
        double q;
        double low, high; // ns
    } cases[] = {
        {0.5, 50'000, 50'000 * 1.1},
        {0.98, 50'000, 50'000 * 1.1},
        {0.99, 2'000'000, 2'000'000 * 1.1},
        {1.0, 100e6, 110e6}, // the longest are all in the last bucket
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.q);
        const auto delay = static_cast<double>(stats.delayQuantile(c.q).count());
        EXPECT_GE(delay, c.low);
        EXPECT_LE(delay, c.high);
    }
}

TEST(DeliveryStats, SinceHoldsOnlyWhatCameAfterTheCopy) {
    DeliveryStats stats;
    for (int i = 0; i < 10; ++i) {
        stats.record(500, nanoseconds(1'000'000));
    }
    const DeliveryStats earlier = stats;
    for (int i = 0; i < 5; ++i) {
        stats.record(2000, nanoseconds(50'000));
    }
    const DeliveryStats later = stats.since(earlier);
    EXPECT_EQ(later.handOffs(), 5u);
    EXPECT_EQ(later.bytes(), 10'000u);
    // Every one of the later hand-offs was quick; the slow ones before the copy are gone.
    EXPECT_LE(later.delayQuantile(1.0).count(), 55'000);
    EXPECT_EQ(stats.handOffs(), 15u) << "the statistics themselves are unchanged";
}

} // namespace
} // namespace tavrin::net
