/*
 * Renders lifted photos off a simulated clock and checks single pixels of the pictures, covering a
 * held card, a fanned stack, a return flight, a burn and a pairing cube flying home. Events go to
 * the controller, a LiftLayer turns its state into card poses for the current time, and a QML view
 * draws them into an image that is also kept. Time has to be advanced before a shot, since the
 * poses depend on it. The tests skip themselves where nothing can be rendered.
 */
#include "LiftFixture.h"
#include "lift/LiftLayer.h"
#include "support/KeptShot.h"
#include "support/ShotProbes.h"

#include <QPainter>
#include <QtQml/QQmlExtensionPlugin>

// Statically linked QML modules have to be imported by name like this; otherwise the linker may
// drop them and the engine would not find the views the shots load.
Q_IMPORT_QML_PLUGIN(tavrin_liftPlugin)
Q_IMPORT_QML_PLUGIN(tavrin_previewPlugin)
Q_IMPORT_QML_PLUGIN(tavrin_touchesPlugin)

namespace tavrin::lift::testing {
namespace {

// A photo of one colour with a white disc, so its crop and place show.
QImage photo(QColor colour, QSize size = {300, 400}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(size.width() / 2.0, size.height() / 3.0), size.width() / 6.0, size.width() / 6.0);
    return image;
}

// The colours lie far apart, at least 130 in one channel for any pair, so the tolerance of 39 in
// near() cannot take one card for another.
const QColor kLead(220, 90, 40);
const QColor kFirst(40, 120, 220);
const QColor kSecond(60, 180, 90);

class LiftScreen : public LiftFixture {
protected:
    // Draws the layer as it is now, keeps it as NAME.png in the shots folder and returns it.
    QImage shoot(const QString& name) {
        // The layer's values are read at the moment of the call, so a shot shows the time the
        // scheduler has reached. The image has the window's size, which lets the tests use window
        // points as pixel positions.
        return test::keptShot(name, {QStringLiteral("tavrin.lift"),
                                     QStringLiteral("LiftedPhotos"),
                                     {{QStringLiteral("cards"), QVariant::fromValue<QObject*>(&layer)},
                                      {QStringLiteral("shown"), layer.shown()},
                                      {QStringLiteral("shadowOpacity"), layer.shadowOpacity()},
                                      {QStringLiteral("artworkTime"), layer.artworkTime()}},
                                     bounds.size().toSize(),
                                     1.0});
    }
    // Whether some pixel of `area` shows `colour`.
    static bool shows(const QImage& image, const QRect& area, QColor colour) {
        // The area is clipped to the image because a strip beside a card can reach past its edge.
        // Every second pixel is tried in both directions, so a patch one pixel wide can be missed.
        for (int y = std::max(area.top(), 0); y <= std::min(area.bottom(), image.height() - 1); y += 2) {
            for (int x = std::max(area.left(), 0); x <= std::min(area.right(), image.width() - 1); x += 2) {
                if (near(image.pixelColor(x, y), colour)) {
                    return true;
                }
            }
        }
        return false;
    }
    static bool near(QColor a, QColor b) { return test::sameColourWithin(a, b, 39); }
    void until(double seconds) { scheduler.advance(seconds); }

    animation::FrameClock clock{scheduler};
    LiftLayer layer{*controller, clock, [this] { return bounds; }};
};

TEST_F(LiftScreen, AHeldPhotoAStackOfThreeAndItsWaysOut) {
    if (!ui::ScreenShooter::canRender()) {
        GTEST_SKIP() << "no display";
    }
    hold(0, {200, 420}, photo(kLead));
    settle();
    until(1);
    QImage image = shoot(QStringLiteral("lift-held"));
    // The held card hangs under the finger, its disc a third of the way down; around it the window.
    EXPECT_TRUE(near(image.pixelColor(200, 500), kLead));
    EXPECT_FALSE(near(image.pixelColor(200, 220), kLead));

    controller->addToStack(asset(1), photo(kFirst), tile(1));
    controller->addToStack(asset(2), photo(kSecond), tile(2));
    settle();
    until(1);
    image = shoot(QStringLiteral("lift-stack-of-three"));
    // The companions fan out behind the lead: one to each side.
    const QRectF lead = layer.poseAt(layer.rowCount() - 1, scheduler.clock().mediaTime()).frame;
    const QRect rightOfLead(int(lead.right()) - 4, int(lead.top()), 30, int(lead.height()));
    const QRect leftOfLead(int(lead.left()) - 26, int(lead.top()), 30, int(lead.height()));
    EXPECT_TRUE(shows(image, rightOfLead, kFirst));
    EXPECT_TRUE(shows(image, leftOfLead, kSecond));
    EXPECT_FALSE(shows(image, leftOfLead, kFirst));

    moveTo(0, {40, 420});
    until(0.1);
    shoot(QStringLiteral("lift-stack-over-mac"));
    moveTo(0, {360, 420});
    until(0.1);
    image = shoot(QStringLiteral("lift-stack-over-phone"));
    EXPECT_TRUE(near(image.pixelColor(360, 500), kLead));
}

TEST_F(LiftScreen, TheReturnFlightMidwayAndTheBurn) {
    if (!ui::ScreenShooter::canRender()) {
        GTEST_SKIP() << "no display";
    }
    hold(0, {200, 420}, photo(kLead));
    settle();
    until(1);
    // Ten points sideways is too little for a side and ten down is far from the bottom target, so
    // this release starts a return flight. The 0.15 seconds after it are about half of that
    // flight.
    release(0, {210, 430});
    until(0.15);
    QImage image = shoot(QStringLiteral("lift-return-midway"));
    // Half-way from the finger to its tile at the top left.
    const QRectF frame = layer.poseAt(0, scheduler.clock().mediaTime()).frame;
    EXPECT_GT(frame.width(), tile(0).width());
    EXPECT_LT(frame.width(), 204);
    // In a 300 by 400 photo the white disc ends at 133 + 50 = 183, above the middle at 200. A
    // point just below a card's centre therefore shows the plain photo colour.
    EXPECT_TRUE(near(image.pixelColor(frame.center().toPoint() + QPoint(0, 20)), kLead));
    // The first lift must be gone before the next press, because a press during a lift starts
    // nothing.
    until(1);

    hold(1, {200, 420}, photo(kFirst));
    settle();
    until(1);
    moveTo(1, {200, 780});
    release(1, {200, 780});
    until(0.12);
    image = shoot(QStringLiteral("lift-burning"));
    const QRectF falling = layer.poseAt(0, scheduler.clock().mediaTime()).frame;
    EXPECT_GT(falling.center().y(), 430);
}

// The other phone did not take the pairing cube's photo: it flies from where the cube rested back into
// its tile, takes the tile's shape as it arrives, and fades.
TEST_F(LiftScreen, ACubeTheOtherPhoneDidNotTakeFliesBackIntoItsTile) {
    if (!ui::ScreenShooter::canRender()) {
        GTEST_SKIP() << "no display";
    }
    cubeID = QStringLiteral("P0");
    std::optional<preview::PairingCubeDragSource> source;
    hooks.connectWithCube = [&source](preview::PairingCubeSide, link::TavrinFilePreview::Pose, double,
                                      std::optional<preview::PairingCubeDragSource> given) {
        source = std::move(given);
        return true;
    };
    make();
    phoneLink.paired = false;
    // This layer is built after make(), so it follows the controller as it is now and not the one
    // the fixture's own layer was built on.
    LiftLayer shown(*controller, clock, [this] { return bounds; });
    hold(0, {200, 420}, photo(kLead));
    settle();
    moveTo(0, {360, 420});
    release(0, {360, 420});
    // The call to returnToTile() is what starts the flight; it sits inside the assertion, so
    // removing the check would remove the flight too.
    ASSERT_TRUE(source && source->returnToTile({330, 600}, 160, 12));
    const auto shoot = [this, &shown](const QString& name) {
        return test::keptShot(name, {QStringLiteral("tavrin.preview"),
                                     QStringLiteral("PairingCubeTileReturnView"),
                                     {{QStringLiteral("drawing"), QVariant::fromValue<QObject*>(shown.cubeReturn())}},
                                     bounds.size().toSize(),
                                     1.0});
    };

    until(0.15);
    QImage image = shoot(QStringLiteral("lift-cube-return-midway"));
    const QRectF midway = shown.cubeReturn()->cubeRect();
    EXPECT_LT(midway.center().x(), 330);
    EXPECT_GT(midway.center().x(), tile(0).center().x());
    EXPECT_TRUE(near(image.pixelColor(midway.center().toPoint() + QPoint(0, 15)), kLead));
    EXPECT_FALSE(near(image.pixelColor(330, 600), kLead)) << "it has left where it rested";

    // Together with the 0.15 before, this makes 0.32 seconds: the flight has arrived and the
    // cube's frame equals the tile, but the picture has not faded yet.
    until(0.17);
    image = shoot(QStringLiteral("lift-cube-return-arrived"));
    EXPECT_EQ(shown.cubeReturn()->cubeRect(), tile(0));
    EXPECT_TRUE(near(image.pixelColor(tile(0).center().toPoint() + QPoint(0, 15)), kLead));
    until(0.2);
    image = shoot(QStringLiteral("lift-cube-return-faded"));
    EXPECT_FALSE(near(image.pixelColor(tile(0).center().toPoint() + QPoint(0, 15)), kLead));
}

} // namespace
} // namespace tavrin::lift::testing
