/*
 * Checks that a frame clock stays suspended while its window is hidden, and that a wake asked for
 * in that time is served once the window shows.
 */
#include "ui/WindowFrameDriver.h"

#include <QQuickWindow>
#include <gtest/gtest.h>

namespace tavrin::ui {
namespace {

TEST(WindowFrameDriver, HiddenWindowGetsNoFramesUntilItShowsAgain) {
    ManualScheduler scheduler;
    animation::FrameClock clock(scheduler);
    int frames = 0;
    auto subscription = clock.subscribe(animation::FrameClock::kSixtyHertz, [&](double) {
        ++frames;
        return true;
    });
    QQuickWindow window;
    WindowFrameDriver driver(window, clock);
    EXPECT_TRUE(clock.isSuspended()) << "a window not yet shown";
    subscription.wake();
    scheduler.advance(0.1);
    EXPECT_EQ(frames, 0);

    window.show();
    EXPECT_FALSE(clock.isSuspended());
    // 0.05 s spans three intervals of 1/60 s; the fourth frame is the one at the start.
    scheduler.advance(0.05);
    EXPECT_EQ(frames, 4);

    window.hide();
    scheduler.advance(1);
    EXPECT_EQ(frames, 4);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

} // namespace
} // namespace tavrin::ui
