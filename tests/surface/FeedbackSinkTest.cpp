/*
 * Follows feedback from a counter's increment to the call on the haptic device. The first cases
 * use a recording sink, which keeps a text for each feedback in the order played. The last one
 * puts a HapticFeedbackSink on a recording device to check which impact each feedback becomes.
 */
#include "surface/FeedbackSink.h"
#include "surface/RecordingFeedbackSink.h"

#include "platform/haptics/RecordingHapticDevice.h"

#include <gtest/gtest.h>

namespace tavrin::surface {
namespace {

TEST(FeedbackCounter, EveryIncrementPlaysItsFeedback) {
    RecordingFeedbackSink sink;
    FeedbackCounter trialLift(sink, SensoryFeedback::impact(SensoryFeedback::Weight::medium, 0.75));
    FeedbackCounter threshold(sink, SensoryFeedback::selection());
    trialLift.increment();
    threshold.increment();
    trialLift.increment();
    EXPECT_EQ(trialLift.count(), 2);
    // The two counters share one sink, so their entries interleave in call order, while count
    // belongs to each counter.
    EXPECT_EQ(sink.played, (std::vector<std::string>{"impact medium 0.75", "selection", "impact medium 0.75"}));
}

TEST(SurfaceFeedback, EachCounterPlaysItsOwnFeedback) {
    RecordingFeedbackSink sink;
    SurfaceFeedback feedback(sink);
    feedback.trialLift.increment();
    feedback.invitationThreshold.increment();
    feedback.dropImpact.increment();
    feedback.success.increment();
    EXPECT_EQ(sink.played,
              (std::vector<std::string>{"impact medium 0.75", "selection", "impact medium rigid 1.00", "success"}));
}

TEST(ClipboardNoticeFeedback, OnlyASuccessfulNoticeIsFelt) {
    // No result and a failed result both stay silent; after a success the flag chooses between a
    // rigid impact and the success feedback.
    EXPECT_EQ(clipboardNoticeFeedback(std::nullopt, true), std::nullopt);
    EXPECT_EQ(clipboardNoticeFeedback(false, true), std::nullopt);
    EXPECT_EQ(clipboardNoticeFeedback(true, true), SensoryFeedback::rigidImpact(1.0));
    EXPECT_EQ(clipboardNoticeFeedback(true, false), SensoryFeedback::success());
}

TEST(HapticFeedbackSink, PlaysImpactsOnlyWithHaptics) {
    haptics::RecordingHapticDevice device;
    HapticFeedbackSink sink(device);
    sink.play(SensoryFeedback::rigidImpact(1.0));
    sink.play(SensoryFeedback::impact(SensoryFeedback::Weight::medium, 0.75));
    sink.play(SensoryFeedback::rigidImpact(1.0));
    sink.play(SensoryFeedback::success());
    // The rigid impact becomes a heavy one, medium stays medium and success becomes a light one.
    EXPECT_EQ(device.calls(), (std::vector<std::string>{"impact heavy: occurred", "impact medium: occurred",
                                                         "impact heavy: occurred", "impact light: occurred"}));

    haptics::RecordingHapticDevice without(false);
    HapticFeedbackSink silent(without);
    silent.play(SensoryFeedback::selection());
    // Without haptics the device must not be called at all, not even to prepare.
    EXPECT_TRUE(without.calls().empty());
}

} // namespace
} // namespace tavrin::surface
