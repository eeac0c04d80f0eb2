/*
 * Checks the sway of a held artwork at two levels. The function heldArtworkPose is compared with a
 * table of worked poses and then with properties of the motion, such as its repeat. After that
 * TavrinHeldArtwork is driven through its setters and through QML bindings. The later tests reuse
 * poses from the table, so a change to the constants of the motion has to be carried into both.
 */
#include "ui/touches/HeldArtwork.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QtQml/QQmlExtensionPlugin>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <optional>

// Links the statically built QML module into the test program; without it the import of
// tavrin.touches below could not be resolved.
Q_IMPORT_QML_PLUGIN(tavrin_touchesPlugin)

namespace tavrin::touches {
namespace {

struct PoseCase {
    const char* name;
    // Empty means there is no clock reading, which gives the rest pose unless frozenAt supplies a
    // time.
    std::optional<double> time;
    std::optional<double> startedAt;
    int index;
    double amplitude;
    std::optional<double> frozenAt;
    HeldArtworkPose expected;
};

// With period 5.8, one second after pickup the phase is 2π / 5.8 = 1.0833, so the drift is 2.6 sin
// = 2.2971 across and 3.2 cos = 1.4989 down, and the tilt is 2.4 sin(1.6333) = 2.3953. At a
// quarter second the same formulas are halved, because the motion is still gaining strength.
const PoseCase kPoses[] = {
    {"a quarter second after pickup, half strength", 10.25, 10, 0, 1, {}, {0.8781, {0.3478, 1.5417}}},
    {"a second after pickup, full strength", 11, 10, 0, 1, {}, {2.3953, {2.2971, 1.4989}}},
    {"the amplitude scales the whole motion", 11, 10, 0, 2, {}, {4.7906, {4.5942, 2.9978}}},
    {"frozen, the pose is that of the frozen time", 99, 10, 0, 1, 11, {2.3953, {2.2971, 1.4989}}},
    {"frozen, the pose needs no clock", {}, 10, 0, 1, 10.25, {0.8781, {0.3478, 1.5417}}},
    {"before pickup the artwork rests", 9.5, 10, 3, 1, {}, {}},
    {"not picked up, it rests", 11, {}, 0, 1, {}, {}},
    {"without a clock it rests", {}, 10, 0, 1, {}, {}},
};

TEST(HeldArtwork, PosesFollowTheClock) {
    for (const PoseCase& c : kPoses) {
        const HeldArtworkPose pose = heldArtworkPose(c.time, c.startedAt, c.index, c.amplitude, c.frozenAt);
        EXPECT_NEAR(pose.tilt, c.expected.tilt, 1e-4) << c.name;
        EXPECT_NEAR(pose.drift.x(), c.expected.drift.x(), 1e-4) << c.name;
        EXPECT_NEAR(pose.drift.y(), c.expected.drift.y(), 1e-4) << c.name;
    }
}

// Each stack position sways with its own period and tilt: the motion repeats after the period, and the
// tilt is its factor times sin(phase + 0.55), the phase read back from the drift.
TEST(HeldArtwork, StackPositionsHaveTheirOwnPeriodAndTilt) {
    const double periods[] = {5.8, 6.11, 6.42, 6.73, 7.04, 7.35, 7.66, 5.87, 6.18};
    const double tilts[] = {2.4, 2.12, 1.84, 2.4, 2.12, 1.84, 2.4, 2.12, 1.84};
    for (int index = 0; index < 9; ++index) {
        // Both times lie at full strength, so the fade-in cannot disturb the comparison one period
        // later.
        for (double elapsed : {1.0, 2.3}) {
            const HeldArtworkPose now = heldArtworkPose(elapsed, 0, index, 1, {});
            const HeldArtworkPose later = heldArtworkPose(elapsed + periods[index], 0, index, 1, {});
            EXPECT_NEAR(now.tilt, later.tilt, 1e-9) << index;
            EXPECT_NEAR(now.drift.x(), later.drift.x(), 1e-9) << index;
            const double sinPhase = now.drift.x() / 2.6;
            const double cosPhase = now.drift.y() / 3.2;
            // The sine of a sum, written out: sin(a + b) = sin a cos b + cos a sin b.
            const double sway = sinPhase * std::cos(0.55) + cosPhase * std::sin(0.55);
            // Near a zero of the sway the quotient would magnify rounding errors, so those samples
            // are passed over.
            if (std::abs(sway) > 0.1) {
                EXPECT_NEAR(now.tilt / sway, tilts[index], 1e-9) << index;
            }
        }
        // Half a period on, the sideways drift must be mirrored. This rules out a true period of
        // half the listed one, which would pass the repeat check above.
        const HeldArtworkPose halfway = heldArtworkPose(1 + periods[index] / 2, 0, index, 1, {});
        EXPECT_NEAR(halfway.drift.x(), -heldArtworkPose(1, 0, index, 1, {}).drift.x(), 1e-9) << index;
    }
}

TEST(HeldArtwork, TheQmlFloatStandsStillWhileFrozen) {
    TavrinHeldArtwork artwork;
    QSignalSpy poses(&artwork, &TavrinHeldArtwork::poseChanged);
    EXPECT_EQ(artwork.tilt(), 0);
    artwork.setStartedAt(10);
    artwork.setTime(10.25);
    EXPECT_NEAR(artwork.tilt(), 0.8781, 1e-4);
    EXPECT_NEAR(artwork.drift().y(), 1.5417, 1e-4);
    // Setting the pickup time alone left the artwork at rest, so the clock brought the first and
    // only signal.
    EXPECT_EQ(poses.count(), 1);

    artwork.setFrozenAt(10.25);
    artwork.setTime(12);
    EXPECT_NEAR(artwork.tilt(), 0.8781, 1e-4);
    EXPECT_EQ(poses.count(), 1) << "a frozen pose does not change as the clock runs";

    // NaN stands for "not set" here. Thawing jumps to the pose for time 12, hence the second
    // signal.
    artwork.setFrozenAt(NAN);
    EXPECT_EQ(poses.count(), 2);
    artwork.setStartedAt(NAN);
    EXPECT_EQ(artwork.tilt(), 0);
    EXPECT_EQ(artwork.drift(), QPointF());
}

// As a held card applies it: its clock and pickup time bound in QML, its pose read back by bindings.
TEST(HeldArtwork, QmlBindsTheFloatToAnItem) {
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import tavrin.touches
        Item {
            id: card
            property real clock: 10.25
            rotation: artwork.tilt
            transform: Translate { x: artwork.drift.x; y: artwork.drift.y }
            TavrinHeldArtwork { id: artwork; time: card.clock; startedAt: 10 }
        }
    )",
                      QUrl());
    std::unique_ptr<QObject> card(component.create());
    ASSERT_TRUE(card) << component.errorString().toStdString();
    EXPECT_NEAR(card->property("rotation").toDouble(), 0.8781, 1e-4);
    // The change runs through card.clock, time and tilt to rotation before setProperty returns, so
    // no event loop is needed.
    card->setProperty("clock", 11);
    EXPECT_NEAR(card->property("rotation").toDouble(), 2.3953, 1e-4);
}

} // namespace
} // namespace tavrin::touches
