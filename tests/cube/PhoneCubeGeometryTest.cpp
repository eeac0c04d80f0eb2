/*
 * Checks the arithmetic behind a cube passed between two phones: what letting go means, how hard
 * the edge pulls, where the cube, its touch area and its label lie, and which pose is reported at
 * release. The functions keep no state, so each test compares results for chosen inputs. Many
 * inputs sit in pairs just on either side of a limit, and a changed constant shows up as one of
 * the pair failing. Distances are in points, and a negative dx means inward, to the left of the
 * right edge.
 */
#include "cube/PhoneCubeGeometry.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace tavrin::cube {
namespace {

const QSizeF kView(390, 844);

TEST(PhoneCubeGeometry, ReleasingTheGrippedCubeAcceptsSendsBackOrSettles) {
    struct Case {
        double dx;
        double leftmost;
        GripRelease expected;
    };
    // The rows come in pairs around a limit: 55 in accepts, 12 out sends back. A cube pulled in
    // and then pushed out again can also go back, but not by a fixed distance: 30 back from -20 is
    // enough, while 33 back from -40 is not and 34 is.
    const Case cases[] = {
        {-55, -55, GripRelease::Accept},    {-54.9, -60, GripRelease::Settle}, // 5.1 back from leftmost
        {12, 0, GripRelease::SendBack},     {11.9, 0, GripRelease::Settle},
        {10, -20, GripRelease::SendBack},   {10, -18, GripRelease::Settle},    // leftmost not past -18
        {-7, -40, GripRelease::Settle},     {-6, -40, GripRelease::SendBack},  // pushed back 34
        {0, 0, GripRelease::Settle},        {-200, -200, GripRelease::Accept},
    };
    for (const auto& [dx, leftmost, expected] : cases) {
        EXPECT_EQ(gripRelease(dx, leftmost), expected) << "dx " << dx << ", leftmost " << leftmost;
    }
}

TEST(PhoneCubeGeometry, TheEdgePullFallsFromTheGiversPullToItsFloorAsTheHiddenPartComesIn) {
    struct Case {
        double dx;
        double extent;
        double offerPull;
        double expected;
    };
    // The pull goes in a straight line from the offer's value to 0.16 as -dx / extent goes from 0
    // to 1, and stays within those ends. It is then rounded to steps of 0.004: three quarters of
    // the way from 0.5 gives 0.245, which is 61.25 steps, so 61 steps or 0.244.
    const Case cases[] = {
        {-55, 110, 0.84, 0.5},   // half the hidden part in: half way from 0.84 to 0.16
        {0, 110, 0.84, 0.84},    // at rest
        {-110, 110, 0.84, 0.16}, // all of it in
        {-300, 110, 0.84, 0.16}, // further in changes nothing
        {40, 110, 0.84, 0.84},   // pushed out changes nothing
        {-110, 110, 0.1, 0.1},   // the floor never exceeds the giver's pull
        {-1, 1, 0.5, 0.16},
        {-0.75, 1, 0.5, 0.244},  // 0.245 to the nearest 1/250
    };
    for (const auto& [dx, extent, offerPull, expected] : cases) {
        EXPECT_NEAR(incomingEdgePull(dx, extent, offerPull), expected, 1e-9)
            << "dx " << dx << ", extent " << extent << ", pull " << offerPull;
    }
    // Comparisons with not a number are false, so ordinary limiting cannot be relied on to catch
    // it and the result has to be settled on purpose.
    EXPECT_DOUBLE_EQ(incomingEdgePull(std::numeric_limits<double>::quiet_NaN(), 110, 0.84), 0.16)
        << "not a number counts as fully in";
}

TEST(PhoneCubeGeometry, TheHiddenExtentIsWhatReachedPastTheRightEdgeAndAtLeastAPoint) {
    const CubeLayout straddling{QRectF(300, 400, 180, 156.7), 0};
    // The right side is at 300 + 180 = 480, which is 90 past 390.
    EXPECT_DOUBLE_EQ(hiddenExtent(straddling, 390), 90);
    const CubeLayout inside{QRectF(100, 400, 180, 156.7), 0};
    // The cube ends at 280 and hides nothing. The least value of 1 keeps the extent usable as the
    // length that dx is measured against in incomingEdgePull.
    EXPECT_DOUBLE_EQ(hiddenExtent(inside, 390), 1);
    // Turned a quarter, its height lies across the edge.
    const CubeLayout turned{QRectF(300, 400, 180, 100), 90};
    // The centre is at 390 and half the height, 50, lies beyond it. Ignoring the turn would give
    // 90.
    EXPECT_NEAR(hiddenExtent(turned, 390), 390 + 50 - 390, 1e-9);
}

TEST(PhoneCubeGeometry, TheEdgeLayoutPlacesTheCubeByItsFractionMirroredOnTheSendingPhone) {
    // The fields are height, fraction inside, width, aspect and angle. For the receiver the centre
    // is 390 + (0.5 - fraction) * width, so fraction 0 puts it at 490 and the left side on the
    // edge.
    const Pose pose{0.5, 0, 200, kPhoneCubeAspect, 6};
    const auto outside = edgeLayout(pose, kView, PhoneCubeMode::Receiving, false, std::nullopt);
    EXPECT_DOUBLE_EQ(outside.rect.left(), 390) << "fraction 0: just outside the edge";
    EXPECT_DOUBLE_EQ(outside.rect.center().y(), 422);
    EXPECT_DOUBLE_EQ(outside.rect.height(), 200 / kPhoneCubeAspect);
    EXPECT_DOUBLE_EQ(outside.angle, 6);
    const auto mirrored = edgeLayout(pose, kView, PhoneCubeMode::Sending, false, std::nullopt);
    EXPECT_DOUBLE_EQ(mirrored.rect.right(), 390) << "the sender's fraction 0 is fully inside";

    const Pose wide{0.2, 1, 900, kPhoneCubeAspect, 6};
    const auto capped = edgeLayout(wide, kView, PhoneCubeMode::Receiving, true, 3.0);
    // 0.7 of 390 is 273, so the 900 asked for is cut down before the cube is placed; with fraction
    // 1 its right side then still meets the edge.
    EXPECT_DOUBLE_EQ(capped.rect.width(), 390 * 0.7) << "never wider than 0.7 of the shorter side";
    EXPECT_DOUBLE_EQ(capped.angle, 0) << "upright and still under reduced motion";
    EXPECT_DOUBLE_EQ(capped.rect.right(), 390);
}

TEST(PhoneCubeGeometry, TheIdleBobFadesInOverItsFirstMoments) {
    EXPECT_EQ(edgeWobble(0).offset, QPointF(0, 0));
    EXPECT_EQ(edgeWobble(-3).offset, QPointF(0, 0)) << "before the parking, none";
    const auto early = edgeWobble(0.1);
    // A smooth step over 0.45 s. At 0.1 s it is about 0.126, so the bob of about 1.13 points shows
    // as 0.14.
    const double ramp = std::pow(0.1 / 0.45, 2) * (3 - 2 * 0.1 / 0.45);
    EXPECT_NEAR(early.offset.y(), ramp * std::sin(0.19) * 6, 1e-12);
    const auto later = edgeWobble(2);
    // Two seconds is past the fade, so the swing shows at its full size.
    EXPECT_NEAR(later.offset.x(), std::sin(2.6) * 2.3, 1e-12);
    EXPECT_NEAR(later.angle, std::sin(3.0) * 2.8, 1e-12);
}

TEST(PhoneCubeGeometry, TheReleasePoseTellsWhereTheCubeEndedWithinTheLimits) {
    const CubeLayout grabbed{QRectF(300, 400, 200, 174), 22};
    const auto pose = acceptedReleasePose(QPointF(-100, 30), grabbed, kView);
    // The grabbed cube's centre is (400, 487). The drag takes it to (300, 517), which makes the
    // height about 0.61 and the fraction 90 / 200 + 0.5 = 0.95.
    EXPECT_DOUBLE_EQ(pose.y, (487.0 + 30) / 844);
    EXPECT_DOUBLE_EQ(pose.fraction, (390.0 - 300) / 200 + 0.5);
    EXPECT_DOUBLE_EQ(pose.width, 200);
    EXPECT_DOUBLE_EQ(pose.aspect, kPhoneCubeAspect);
    EXPECT_DOUBLE_EQ(pose.angle, 15) << "the angle is limited";
    const auto far = acceptedReleasePose(QPointF(-3000, -900), grabbed, kView);
    EXPECT_DOUBLE_EQ(far.y, 0);
    // Unlimited, the fraction would be 15.45 and the height below zero.
    EXPECT_DOUBLE_EQ(far.fraction, 4);
}

TEST(PhoneCubeGeometry, TheSendersPullFollowsTheDragWithinZeroAndOne) {
    EXPECT_DOUBLE_EQ(senderEdgePull(0.84, 0), 0.84);
    // 420 points of drag are worth a whole unit of pull: 0.84 + 1 is cut to 1, and 42 points the
    // other way take off 0.1.
    EXPECT_DOUBLE_EQ(senderEdgePull(0.84, 420), 1);
    EXPECT_NEAR(senderEdgePull(0.84, -42), 0.74, 1e-12);
    EXPECT_DOUBLE_EQ(senderEdgePull(0.3, -200), 0);
}

TEST(PhoneCubeGeometry, TheGripFrameIsTheTurnedCubesBoxAndEightPointsMore) {
    EXPECT_EQ(gripFrame({QRectF(300, 400, 200, 174), 0}), QRectF(292, 392, 216, 190));
    const QRectF turned = gripFrame({QRectF(300, 400, 200, 174), 90});
    // Compared with a tolerance, because the sine and cosine of a quarter turn are not exact in
    // floating point.
    EXPECT_NEAR(turned.width(), 174 + 16, 1e-9);
    EXPECT_NEAR(turned.height(), 200 + 16, 1e-9);
    EXPECT_NEAR(turned.center().x(), 400, 1e-9);
}

TEST(PhoneCubeGeometry, TheWaitingLabelSitsLeftOfTheCubeAndClearOfBothSides) {
    const auto label = waitingLabel(QPointF(390, 30), 200, 390);
    EXPECT_DOUBLE_EQ(label.width, 190);
    // The label's centre is 0.38 of the cube's width, 76, and half its own width, 95, left of the
    // cube's centre: 219. It spans 124 to 314, and the text may use 172.4 of that before it comes
    // too near the cube.
    EXPECT_DOUBLE_EQ(label.center.x(), 390 - 76 - 95);
    EXPECT_DOUBLE_EQ(label.center.y(), 65) << "never above 65";
    // The text keeps 8 pt left of the cube's corner, 0.428 of its width left of its centre.
    EXPECT_DOUBLE_EQ(label.center.x() - label.width / 2 + label.clearWidth, 390 - 0.428 * 200 - 8);
    EXPECT_DOUBLE_EQ(waitingLabel(QPointF(900, 500), 200, 390).clearWidth, 190) << "a cube far away leaves all";
    const auto crowded = waitingLabel(QPointF(120, 500), 200, 390);
    // Without the limit the centre would be at 120 - 76 - 95 = -51, off the screen.
    EXPECT_DOUBLE_EQ(crowded.center.x(), 95 + 12) << "kept 12 pt from the left side";
    EXPECT_DOUBLE_EQ(waitingLabel(QPointF(10, 500), 20, 25).width, 1) << "a narrow view has a 1 pt label";
}

TEST(PhoneCubeGeometry, AnEdgePoseWithoutOneIsHalfInsideAndUpright) {
    const auto pose = defaultEdgePose(1.4, 2000);
    // Height 1.4 is cut to 1 and width 2000 to 1024.
    EXPECT_EQ(pose, (Pose{1, 0.5, 1024, kPhoneCubeAspect, 0}));
    EXPECT_EQ(defaultEdgePose(std::numeric_limits<double>::quiet_NaN(), 0).y, 0);
}

} // namespace
} // namespace tavrin::cube
