/*
 * Renders the flying cube at three moments of its flight and looks at single pixels to see that it
 * stands where the flight's calculation puts it. The flight gives a centre, a size and an angle
 * for a time, these become the QML item's properties, and the picture is taken offscreen or the
 * test is skipped where nothing can be rendered.
 */
#include "app/ScreenPlugins.h"
#include "app/cube/CubeFlowState.h"
#include "app/models/WorkspaceLayout.h"
#include "support/KeptShot.h"

#include <QColor>
#include <gtest/gtest.h>

// The QML plugins are imported once for this program, here.

using namespace tavrin;

namespace {

// The cube's faces are violet, the window around it white.
bool isCube(QColor colour) { return colour.blue() > 150 && colour.green() < 180 && colour.red() < 200; }

TEST(FlyingPairingCubeTest, TheCubeIsDrawnWhereItsFlightPutsItAndParksAboveTheBottom) {
    if (!ui::ScreenShooter::canRender()) {
        GTEST_SKIP() << "no display";
    }
    const QSizeF size(393, 852);
    app::PairingCubeFlight flight;
    flight.releaseCenter = QPointF(40, 300);
    flight.parkingCenter = app::cubeParkingSpot(QRectF(QPointF(0, 0), size));
    flight.width = app::kCubePoseWidth;
    flight.releaseAngle = 8;
    // The release, a moment on the way and the end of the flight. The time goes into the picture's
    // name in milliseconds, 0.2 giving flying-cube-200ms, so the pictures don't replace each
    // other.
    for (const double time : {0.0, 0.2, app::PairingCubeFlight::kDuration}) {
        SCOPED_TRACE(time);
        const auto sample = flight.sample(time, false);
        const QImage image = test::keptShot(QStringLiteral("flying-cube-%1ms").arg(qRound(time * 1000)),
                                            {QStringLiteral("tavrin.app"),
                                             QStringLiteral("FlyingPairingCube"),
                                             {{QStringLiteral("center"), sample.center},
                                              {QStringLiteral("cubeWidth"), sample.size.width()},
                                              {QStringLiteral("angle"), sample.angle}},
                                             size.toSize(),
                                             1.0});
        ASSERT_FALSE(image.isNull());
        // The picture has the window's own size at scale 1, so a point of the flight can be used
        // as a pixel position.
        const QPoint centre = sample.center.toPoint();
        // Two points, left and right below the centre, must both be violet. White fails the colour
        // test on green and red, since 255 is over both limits.
        EXPECT_TRUE(isCube(image.pixelColor(centre + QPoint(-30, 20))));
        EXPECT_TRUE(isCube(image.pixelColor(centre + QPoint(30, 20))));
        // Beyond half the cube's width from its centre there is no cube.
        EXPECT_FALSE(isCube(image.pixelColor(centre + QPoint(int(app::kCubePoseWidth * 0.6), 0))));
        EXPECT_FALSE(isCube(image.pixelColor(centre + QPoint(0, int(app::kCubePoseWidth * 0.6)))));
    }
    // The parking spot is the middle of the width, 393 / 2 = 196.5, and 180 above the bottom, 852
    // - 180 = 672.
    EXPECT_EQ(flight.sample(app::PairingCubeFlight::kDuration, false).center, QPointF(196.5, 672));
}

} // namespace
