/*
 * Checks the calculations that place a photo in the viewer: fitting the page, zooming from a tile,
 * following a drag, deciding on release and flying back to the tile. The functions are called with
 * plain rectangles, speeds and times, so no window or clock is involved. Most inputs sit on or
 * beside a limit, where a changed comparison or constant would show.
 */
#include "lift/Lift.h"
#include "lift/LiftVisuals.h"
#include "viewer/ViewerGeometry.h"

#include <gtest/gtest.h>

namespace tavrin::viewer {
namespace {

TEST(ViewerGeometry, APhotoFitsThePageByItsPixelsAndFillsItWithoutThem) {
    struct Case {
        QSize pixels;
        QSizeF page;
        QSizeF fitted;
    };
    // The smaller of the two ratios sets the scale. For 1000 x 4000 they are 390 / 1000 = 0.39 and
    // 844 / 4000 = 0.211, which gives 211 x 844.
    const Case cases[] = {
        {{4000, 3000}, {390, 844}, {390, 292.5}}, // landscape: full width
        {{3000, 4000}, {390, 844}, {390, 520}},   // portrait, still narrower than the page
        {{1000, 4000}, {390, 844}, {211, 844}},   // tall: full height
        {{0, 3000}, {390, 844}, {390, 844}},      // a side without pixels: the whole page
        {{3000, 0}, {390, 844}, {390, 844}},
    };
    for (const auto& each : cases) {
        const QSizeF fitted = fittedPhotoSize(each.pixels, each.page);
        EXPECT_NEAR(fitted.width(), each.fitted.width(), 1e-9) << each.pixels.width() << "x" << each.pixels.height();
        EXPECT_NEAR(fitted.height(), each.fitted.height(), 1e-9) << each.pixels.width() << "x" << each.pixels.height();
    }
}

TEST(ViewerGeometry, TheZoomStartsFromTheTileCroppedAsTheGridShowsIt) {
    // A portrait photo of 390 x 520 at (0, 162); its tile of 128 x 128 at (10, 400).
    const auto portrait = openingFrames(QRectF(10, 400, 128, 128), QRectF(0, 162, 390, 520));
    ASSERT_TRUE(portrait);
    // The crop is the tile measured from the photo's corner: 400 - 162 = 238 down, with its size
    // unchanged.
    EXPECT_EQ(portrait->crop, QRectF(10, 238, 128, 128));
    // Covering the tile: 128 wide, 520 x 128 / 390 tall, its top at the tile's top.
    EXPECT_DOUBLE_EQ(portrait->photo.width(), 128);
    EXPECT_NEAR(portrait->photo.height(), 170.667, 1e-3);
    EXPECT_DOUBLE_EQ(portrait->photo.y(), 0);
    EXPECT_DOUBLE_EQ(portrait->photo.x(), 0);

    // A landscape one is centred both ways.
    const auto landscape = openingFrames(QRectF(0, 0, 100, 100), QRectF(0, 0, 400, 200));
    ASSERT_TRUE(landscape);
    // Covering a 100-point square takes a scale of 100 / 200 = 0.5, so the photo is 200 wide and
    // overhangs by 50 on either side.
    EXPECT_EQ(landscape->photo, QRectF(-50, 0, 200, 100));

    // Nothing to zoom from or into.
    EXPECT_FALSE(openingFrames(QRectF(0, 0, 100, 100), QRectF(0, 0, 0, 200)));
    EXPECT_FALSE(openingFrames(QRectF(0, 0, 100, 100), QRectF(0, 0, 300, 0)));
    // An empty tile or a photo without width or height gives no frames, so callers have to check
    // the result before using it.
    EXPECT_FALSE(openingFrames(QRectF(), QRectF(0, 0, 300, 200)));
}

TEST(ViewerGeometry, TheDragShrinksAndTiltsThePhotoToItsLimits) {
    struct Case {
        QSizeF drag;
        double scale;
        double rotation;
    };
    const double height = 800; // smallest from 288 points of pull
    // Full shrink comes at 0.36 * 800 = 288 points, up or down, and leaves a scale of 0.64. The
    // tilt is a tenth of the sideways drag, held within 13 degrees: -200 would give -20 and stops
    // at -13.
    const Case cases[] = {
        {{0, 0}, 1, 0},
        {{50, 144}, 1 - 0.36 * 0.5, 5},
        {{-200, -288}, 0.64, -13},
        {{300, 600}, 0.64, 13},
    };
    for (const auto& each : cases) {
        const ViewerMotion motion = viewerMotion(each.drag, height, 20, true, false);
        EXPECT_NEAR(motion.scale, each.scale, 1e-9);
        EXPECT_NEAR(motion.rotation, each.rotation, 1e-9);
        // The offset has no limit, unlike scale and tilt, so the photo keeps following a long
        // drag.
        EXPECT_EQ(motion.offset, QSizeF(0.86 * each.drag.width(), 0.82 * each.drag.height()));
        EXPECT_EQ(motion.cornerRadius, 20);
    }
    // A viewer too short to measure against shrinks by the points themselves; reduce motion holds still.
    EXPECT_NEAR(viewerMotion({0, 0.5}, 1, 0, false, false).scale, 1 - 0.36 * 0.5, 1e-9);
    // Reduce motion drops offset, shrink and tilt but keeps the corner radius. The next check
    // shows that the radius depends on the fourth argument.
    EXPECT_EQ(viewerMotion({80, 300}, 800, 20, true, true), (ViewerMotion{{}, 1, 0, 20}));
    EXPECT_EQ(viewerMotion({80, 300}, 800, 20, false, false).cornerRadius, 0);
}

TEST(ViewerGeometry, AReleaseClosesFromTheFarPullOrAFlickInItsDirection) {
    struct Case {
        double pull;
        double speed;
        DismissRelease release;
    };
    // A pull of 115 points closes at any speed. From 35 points a flick closes too, if it is faster
    // than 760 and runs the same way as the pull: 40 down with a flick up snaps back.
    const Case cases[] = {
        {114, 0, DismissRelease::SnapBack},    {115, 0, DismissRelease::Close},
        {-115, 0, DismissRelease::Close},      {35, 761, DismissRelease::Close},
        {35, 760, DismissRelease::SnapBack},   {34.9, 2000, DismissRelease::SnapBack},
        {-40, -900, DismissRelease::Close},    {40, -900, DismissRelease::SnapBack},
        {114, -900, DismissRelease::SnapBack},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(dismissRelease(QSizeF(0, each.pull), QPointF(0, each.speed)), each.release)
            << each.pull << " at " << each.speed;
    }
    // The opacity grows with the pull in either direction and is full at 115 points, so 57.5 gives
    // one half.
    EXPECT_DOUBLE_EQ(chromeOpacityForPull(57.5), 0.5);
    EXPECT_DOUBLE_EQ(chromeOpacityForPull(-115), 1);
    EXPECT_DOUBLE_EQ(chromeOpacityForPull(400), 1);
}

TEST(ViewerGeometry, AFlightIsCappedAtItsTopSpeedAndShortenedForAStillPhoto) {
    struct Case {
        QSizeF velocity;
        double speed;
        double trajectory;
        double duration;
    };
    // The trajectory takes 0.25 s from rest and 0.34 s at top speed, with 0.295 halfway between.
    // The speed factor shortens the playing time but not the trajectory: 0.34 / 1.2 is about 0.283
    // s.
    const Case cases[] = {
        {{0, 0}, 1.0, 0.25, 0.25},
        {{0, 1100}, 1.0, 0.295, 0.295},
        {{0, 4400}, 1.0, 0.34, 0.34},
        {{0, 4400}, 1.2, 0.34, 0.34 / 1.2},
    };
    for (const auto& each : cases) {
        const auto flight = lift::DismissalFlight::make(QRectF(0, 0, 100, 100), each.velocity, each.speed, 3);
        EXPECT_NEAR(flight.trajectoryDuration, each.trajectory, 1e-9);
        EXPECT_NEAR(flight.duration, each.duration, 1e-9);
        EXPECT_LE(flight.velocity.height(), lift::DismissalFlight::kMaxSpeed + 1e-9);
        EXPECT_EQ(flight.startedAt, 3);
    }
}

TEST(ViewerGeometry, TheClosingPhotoLeavesFromWhereTheDragHoldsItAndLandsInItsTile) {
    lift::Lift lift;
    lift.source = QRectF(50, 100, 300, 400);
    lift.start = lift.source.center();
    lift.sourceRadius = 12;
    lift.sourceRotation = 6;
    const auto flight = lift::DismissalFlight::make(QRectF(10, 600, 100, 100), QSizeF(0, 1000), 1.0, 2);
    // Time 2 is the flight's own start, so the card must match the drag's last pose exactly or the
    // photo would jump on release.
    const auto atStart = lift::visuals::dismissalCard(lift, flight, 2);
    EXPECT_EQ(atStart.frame, lift.source);
    EXPECT_EQ(atStart.radius, 12);
    EXPECT_EQ(atStart.rotation, 6);
    const auto midway = lift::visuals::dismissalCard(lift, flight, 2 + flight.duration / 4);
    // Carried on by the release at first: lower than the straight path.
    EXPECT_GT(midway.frame.center().y(), lift.start.y());
    // A second past the end the card must rest on the tile, without being carried further by the
    // release velocity.
    const auto atEnd = lift::visuals::dismissalCard(lift, flight, 2 + flight.duration + 1);
    EXPECT_NEAR(atEnd.frame.x(), 10, 1e-9);
    EXPECT_NEAR(atEnd.frame.y(), 600, 1e-9);
    EXPECT_NEAR(atEnd.frame.width(), 100, 1e-9);
    EXPECT_NEAR(atEnd.radius, 0, 1e-9);
    EXPECT_NEAR(atEnd.rotation, 0, 1e-9);
}

TEST(ViewerGeometry, TheClosingPhotoRectIsTheFittedPhotoUnderTheDragPose) {
    const ViewerMotion pose{{20, 60}, 0.5, 0, 0};
    // The photo fits the page at 400 x 300 and is halved to 200 x 150; the page centre (200, 400)
    // moves by (20, 60) to (220, 460).
    const QRectF rect = closingPhotoRect(QSize(4000, 3000), QRectF(0, 0, 400, 800), pose);
    EXPECT_EQ(rect.size(), QSizeF(200, 150));
    EXPECT_EQ(rect.center(), QPointF(220, 460));
}

} // namespace
} // namespace tavrin::viewer
