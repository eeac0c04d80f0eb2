/*
 * Checks the thresholds that turn a drag into a tracked position, a choice of edge, a send or a
 * burn. The rules take the start point, the finger and the pull as plain values, so each case
 * stands alone.
 */
#include "filestab/FileDragRules.h"

#include <gtest/gtest.h>

namespace tavrin::filestab {
namespace {

TEST(FileDragRules, SidewaysTravelOpensAndReadiesTheEdge) {
    struct Case {
        double dx;
        double pull;
        bool tracks;
        bool ready;
    };
    // Tracking needs 12 points of sideways travel; sending needs 24 together with a pull of 0.75.
    // The rows 23.9 at 0.9 and 24 at 0.74 each miss one of those two.
    const Case cases[] = {
        {11.9, 1.0, false, false}, {12, 1.0, true, false},  {-12, 1.0, true, false}, {23.9, 0.9, true, false},
        {24, 0.74, true, false},   {24, 0.75, true, true},  {-30, 0.8, true, true},
    };
    const QPointF start(200, 300);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "dx " << c.dx << " pull " << c.pull);
        // The 40 points down must not count: at 11.9 sideways the finger is over 41 points away
        // and still isn't tracked.
        const QPointF finger = start + QPointF(c.dx, 40);
        EXPECT_EQ(drag::trackedX(start, finger).has_value(), c.tracks);
        if (c.tracks) {
            EXPECT_EQ(*drag::trackedX(start, finger), finger.x());
        }
        EXPECT_EQ(drag::readyToSend(start, finger, c.pull), c.ready);
    }
}

TEST(FileDragRules, EqualXAimsAtTheDesktop) {
    const QPointF start(200, 300);
    EXPECT_FALSE(drag::aimsAtPhone(start, QPointF(200, 100)));
    EXPECT_FALSE(drag::aimsAtPhone(start, QPointF(199.5, 300)));
    EXPECT_TRUE(drag::aimsAtPhone(start, QPointF(200.5, 300)));
}

TEST(FileDragRules, BottomPullBurnsOnlyWithAnIdleQueue) {
    // The target's pull: 0 at footerInset + 52 above the bottom, 1 at footerInset + 32 above it... so a
    // finger at maxY - 52 - footerInset + 0.06 * (footerInset + 20) has a pull of exactly 0.06.
    const surface::TavrinBottomTarget target{QRectF(0, 0, 400, 800), 30};
    const QPointF start(200, 500);
    // 718 + 3 = 721, three points into a pull that is 50 points long.
    const QPointF atSixHundredths(200, 800 - 30 - 52 + 0.06 * 50);
    const double pull = drag::bottomPull(target, start, atSixHundredths, true);
    ASSERT_NEAR(pull, 0.06, 1e-12);
    struct Case {
        double pull;
        bool burns;
    };
    // The computed pull goes in here, so the limit must accept what a position really yields.
    for (const Case& c : {Case{pull, true}, Case{0.0599, false}, Case{0.0, false}, Case{0.5, true}}) {
        EXPECT_EQ(drag::isBurning(c.pull), c.burns) << c.pull;
    }
    EXPECT_EQ(drag::bottomPull(target, start, atSixHundredths, false), 0);
    // Even at the very bottom, false as the last argument gives no pull.
    EXPECT_EQ(drag::bottomPull(target, start, QPointF(200, 800), false), 0);
}

TEST(FileDragRules, AStackHoldsTwentyFourFiles) {
    EXPECT_TRUE(drag::hasRoomInStack(1));
    // The argument is the number already held: 23 leaves room for the twenty-fourth.
    EXPECT_TRUE(drag::hasRoomInStack(23));
    EXPECT_FALSE(drag::hasRoomInStack(24));
}

} // namespace
} // namespace tavrin::filestab
