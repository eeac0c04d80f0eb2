/*
 * Checks how a held pose becomes a sample to send and how long a closed preview waits before it is
 * opened again.
 */
#include "pairing/HeldPreview.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tavrin::pairing {
namespace {

TEST(HeldPreview, SamplesQuantiseTheEdgeAndClampThePull) {
    // The two bytes clamp their input to 0..1 and scale it by 255, and NaN becomes 0. The separate
    // fraction is passed on unclamped, even 1.7 or -3.
    const struct {
        double y, fraction, pull;
        std::uint8_t height, fractionByte;
        double sentPull;
    } cases[] = {
        {0.5, 1.0, 0.3, 128, 255, 0.3}, // 127.5 rounds up
        {-0.1, 1.7, 1.4, 0, 255, 1.0},
        {std::nan(""), 0.0, -0.2, 0, 0, 0.0},
        {1.0, -3.0, std::nan(""), 255, 0, 0.0},
    };
    for (const auto& test : cases) {
        const link::TavrinFilePreview::Pose pose{test.y, test.fraction, 120, 1.15, -4};
        const auto sample = heldPreviewSample(QByteArray(32, 'k'), test.pull, pose);
        EXPECT_EQ(sample.pose.height, test.height) << test.y;
        EXPECT_EQ(sample.pose.fraction, test.fractionByte) << test.fraction;
        EXPECT_EQ(sample.pull, test.sentPull) << test.pull;
        EXPECT_EQ(sample.fraction, test.fraction);
        EXPECT_EQ(sample.width, 120);
        EXPECT_EQ(sample.angle, -4);
    }
}

TEST(HeldPreview, RetriesWaitLongerEachTimeUpToOneSecond) {
    // Each close adds 0.15 s: 6 * 0.15 = 0.9, while 7 * 0.15 = 1.05 is capped at 1.
    const std::pair<int, double> cases[] = {{0, 0.0}, {1, 0.15}, {2, 0.3}, {3, 0.45}, {6, 0.9}, {7, 1.0}, {40, 1.0}};
    for (const auto& [closes, delay] : cases) {
        EXPECT_DOUBLE_EQ(previewRetryDelay(closes), delay) << closes;
    }
}

} // namespace
} // namespace tavrin::pairing
