#include "platform/runtime/Scheduler.h"
#include "ui/GestureArea.h"
#include "ui/touches/PhotoTouchesHandler.h"

#include <QPointingDevice>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace tavrin::touches {
namespace {

// The real window feeding the shared touches, as a clipboard card or the cube has them.
struct Stage {
    ManualScheduler clock;
    std::vector<PhotoGestureEvent> holds;
    int taps = 0;
    PhotoTouchesHandler handler{clock,
                                {.tap = [this] { ++taps; },
                                 .hold = [this](const PhotoGestureEvent& event) { holds.push_back(event); }}};
    QQuickWindow window;
    ui::GestureArea area;

    Stage() {
        window.resize(300, 300);
        area.setParentItem(window.contentItem());
        area.setSize({300, 300});
        area.setHandler(&handler);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};

// Touch updates that come faster than the window draws each reach the hold as a sample of their own, so
// its velocity sees the whole path rather than the last position of each frame.
TEST(TouchSamples, EveryTouchUpdateReachesTheHoldAtOnce) {
    deliverEveryTouchSample();
    Stage stage;
    const std::unique_ptr<QPointingDevice> device(QTest::createTouchDevice());
    QTest::touchEvent(&stage.window, device.get()).press(0, QPoint(100, 100));
    stage.clock.advance(0.145);
    ASSERT_EQ(stage.holds.size(), 1u);

    const QPoint path[] = {{100, 102}, {100, 105}, {100, 109}};
    for (const QPoint& point : path) {
        stage.clock.advance(0.01);
        // Sent without letting the window run a frame in between.
        auto move = QTest::touchEvent(&stage.window, device.get(), false);
        move.move(0, point);
        move.commit(false);
    }
    ASSERT_EQ(stage.holds.size(), 4u);
    EXPECT_EQ(stage.holds[1].location, QPointF(100, 102));
    EXPECT_EQ(stage.holds[2].location, QPointF(100, 105));
    EXPECT_EQ(stage.holds[3].location, QPointF(100, 109));
    EXPECT_NEAR(stage.holds[3].velocity.y(), 300 + (400 - 300) * 0.4, 1e-6);
    QTest::touchEvent(&stage.window, device.get()).release(0, QPoint(100, 109));
}

TEST(TouchSamples, MouseHoldAndTapThroughTheWindow) {
    deliverEveryTouchSample();
    Stage stage;
    QTest::mousePress(&stage.window, Qt::LeftButton, {}, QPoint(40, 50));
    stage.clock.advance(0.05);
    QTest::mouseRelease(&stage.window, Qt::LeftButton, {}, QPoint(40, 50));
    EXPECT_EQ(stage.taps, 1);
    EXPECT_TRUE(stage.holds.empty());

    QTest::mousePress(&stage.window, Qt::LeftButton, {}, QPoint(60, 70));
    stage.clock.advance(0.2);
    QTest::mouseMove(&stage.window, QPoint(90, 70));
    QTest::mouseRelease(&stage.window, Qt::LeftButton, {}, QPoint(90, 70));
    ASSERT_EQ(stage.holds.size(), 3u);
    EXPECT_EQ(stage.holds[0].state, gestures::GestureState::Began);
    EXPECT_EQ(stage.holds[1].location, QPointF(90, 70));
    EXPECT_EQ(stage.holds[2].state, gestures::GestureState::Ended);
    EXPECT_EQ(stage.taps, 1) << "a hold that began is no tap";
}

} // namespace
} // namespace tavrin::touches
