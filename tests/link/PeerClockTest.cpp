/*
 * Checks how a clock estimates the offset to a peer's clock from probes and their answers, and how
 * it converts times with it. probeSent has to come before acceptReply, which takes the sending
 * time, the peer's time and the local time of arrival. All times are passed in as seconds, so no
 * test waits.
 */
#include "link/presence/PeerClock.h"

#include <gtest/gtest.h>
#include <limits>

namespace tavrin::link {
namespace {

TEST(PeerClock, ProbesAtMostEveryFiveSeconds) {
    PeerClock clock;
    EXPECT_TRUE(clock.isProbeDue(-1e9)) << "the first probe is always due";
    // 4.999 seconds later is too early, and exactly 5 is due.
    clock.probeSent(100);
    EXPECT_FALSE(clock.isProbeDue(104.999));
    EXPECT_TRUE(clock.isProbeDue(105));
}

TEST(PeerClock, TakesTheOffsetAtTheMiddleOfTheRoundTrip) {
    PeerClock clock;
    EXPECT_FALSE(clock.hasEstimate());
    clock.probeSent(10);
    // The middle of 10 and 10.5 is 10.25, and 510.25 - 10.25 gives the offset 500.
    ASSERT_TRUE(clock.acceptReply(10, 510.25, 10.5));
    EXPECT_EQ(clock.offset(), 500);
    EXPECT_EQ(clock.roundTrip(), 0.5);
    EXPECT_TRUE(clock.hasEstimate());
}

TEST(PeerClock, RefusesStaleSlowAndBackwardAnswers) {
    const struct {
        double sentAt;
        double now;
        bool accepted;
    } cases[] = {
        {20, 20.75, true},    // 1.5 x the last accepted round trip
        {20, 20.7501, false}, // above it
        {10, 20.25, false},   // answers the older probe
        {20, 19.75, false},   // negative round trip
    };
    // A new clock for each case, with an accepted round trip of 0.5 that puts the limit at 0.75.
    for (const auto& c : cases) {
        PeerClock clock;
        clock.probeSent(10);
        ASSERT_TRUE(clock.acceptReply(10, 100, 10.5));
        clock.probeSent(20);
        EXPECT_EQ(clock.acceptReply(c.sentAt, 200, c.now), c.accepted) << c.sentAt << " " << c.now;
    }
    // Without an earlier round trip the limit is one second, inclusive. The refused answer leaves
    // the probe open, so the next one still counts: 100 - 10.5 = 89.5.
    PeerClock first;
    first.probeSent(10);
    EXPECT_FALSE(first.acceptReply(10, 100, 11.2)) << "more than a second";
    EXPECT_TRUE(first.acceptReply(10, 100, 11.0));
    EXPECT_FALSE(first.acceptReply(10, std::numeric_limits<double>::infinity(), 11.0));
    EXPECT_DOUBLE_EQ(first.offset(), 89.5);
}

TEST(PeerClock, MapsTimesAndReplacesOnesFarFromNow) {
    PeerClock clock;
    clock.probeSent(0);
    ASSERT_TRUE(clock.acceptReply(0, 100, 0)); // offset 100
    EXPECT_DOUBLE_EQ(clock.toPeer(50), 150);
    // 150 maps to 50, which is kept up to 5 seconds from now in either direction; beyond that, now
    // is returned.
    EXPECT_DOUBLE_EQ(clock.toLocal(150, 54), 50);
    EXPECT_DOUBLE_EQ(clock.toLocal(150, 55), 50);
    EXPECT_DOUBLE_EQ(clock.toLocal(150, 56), 56);
    EXPECT_DOUBLE_EQ(clock.toLocal(150, 44), 44);
    EXPECT_EQ(clock.confirmationToLocal(0, 54), std::nullopt);
    EXPECT_EQ(clock.confirmationToLocal(150.5, 50), 50.5);

    // Forgets the last probe too, otherwise none would be due at 0.
    clock.reset();
    EXPECT_DOUBLE_EQ(clock.offset(), 0);
    EXPECT_FALSE(clock.hasEstimate());
    EXPECT_TRUE(clock.isProbeDue(0));
}

} // namespace
} // namespace tavrin::link
