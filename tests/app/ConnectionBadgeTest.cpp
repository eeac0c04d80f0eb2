#include "ScreenFakes.h"
#include "ui/ScreenShooter.h"

#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

// The QML plugins are imported once for this program, in FlyingPairingCubeTest.cpp.

namespace tavrin::app {
namespace {

using link::Status;

// The header's connection badge in a window of its own, over a badge model whose peers the test sets.
struct Badge {
    QQmlEngine engine;
    ManualScheduler scheduler;
    animation::FrameClock frames{scheduler};
    test::FakeBadgePeers peers;
    ui::Environment environment;
    BadgeView model{peers, environment, scheduler, frames, {}};
    QQuickWindow window;
    std::unique_ptr<QQuickItem> item;
    int drawn = 0;

    Badge() {
        QQmlComponent component(&engine);
        component.setData("import tavrin.app\nConnectionBadge {}\n", QUrl());
        item.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            {{QStringLiteral("environment"), QVariant::fromValue<QObject*>(&environment)},
             {QStringLiteral("model"), QVariant::fromValue<QObject*>(&model)}})));
        EXPECT_TRUE(item) << component.errorString().toStdString();
        window.resize(100, 100);
        QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [this] { ++drawn; });
    }

    void search() {
        peers.macPeer = {Status::Disconnected, true, QStringLiteral("Studio desk"), false};
        peers.changed();
    }
    // The frames the window draws over the next `seconds` of real time.
    int framesOver(double seconds) {
        drawn = 0;
        QTest::qWait(int(seconds * 1000));
        return drawn;
    }
    // Whether, within `limit` seconds of real time, the window draws nothing for `seconds` on end: what
    // it had to draw at first may come late on a busy machine, but a window that keeps drawing never
    // settles.
    bool settles(double seconds, double limit) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < limit * 1000) {
            if (framesOver(seconds) == 0) {
                return true;
            }
        }
        return false;
    }
};

// The orbit moves on the window's frame clock, whose time is the scheduler's: while that clock stands
// still the window draws nothing, whatever the real time does; the glyph on screen moves with it, and
// hidden it asks for no frame.
TEST(ConnectionBadge, TheOrbitMovesOnlyWithTheWindowsFrameClockWhileItIsOnScreen) {
    if (!ui::ScreenShooter::canRender()) {
        GTEST_SKIP() << "no display";
    }
    Badge badge;
    ASSERT_TRUE(badge.item);
    badge.item->setParentItem(badge.window.contentItem());
    badge.search();
    badge.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&badge.window));
    EXPECT_TRUE(badge.settles(0.3, 5)) << "the window draws while the frame clock stands still";
    EXPECT_TRUE(badge.model.glyphShown());

    const double phase = badge.model.orbitPhase();
    badge.scheduler.advance(0.25);
    EXPECT_NE(badge.model.orbitPhase(), phase);
    EXPECT_GT(badge.framesOver(0.1), 0) << "the moved glyph is drawn";

    badge.item->setVisible(false);
    EXPECT_FALSE(badge.model.glyphShown());
    EXPECT_FALSE(badge.frames.isRunning());
    badge.item->setVisible(true);
    EXPECT_TRUE(badge.frames.isRunning());
    badge.item->setOpacity(0);
    EXPECT_FALSE(badge.frames.isRunning()) << "a badge faded out shows nothing";
}

} // namespace
} // namespace tavrin::app
