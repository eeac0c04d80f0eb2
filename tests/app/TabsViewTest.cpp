#include "app/TabsView.h"
#include "platform/runtime/Scheduler.h"

#include <gtest/gtest.h>

namespace tavrin::app {
namespace {

struct TabsViewTest : ::testing::Test {
    Tabs tabs;
    ui::DeviceProfile device{ui::PhoneProfile::midSizePhone()};
    ui::Environment environment;
    ManualScheduler scheduler;
    animation::FrameClock frames{scheduler};
    TabsView view{tabs, device, environment, scheduler, frames};
};

TEST_F(TabsViewTest, TheViewerAndTheBottomTargetKeepTheTab) {
    tabs.setViewingPhoto(true);
    view.selectTab(int(Section::Files));
    EXPECT_EQ(tabs.selection(), Section::Photos);
    tabs.setViewingPhoto(false);
    view.setDragUsesFooter(true);
    view.selectTab(int(Section::Files));
    EXPECT_EQ(tabs.selection(), Section::Photos);
    scheduler.advance(ChromeMotion::kBurnMoveSeconds);
    EXPECT_EQ(view.tabBarOffset(), 32);
    EXPECT_FALSE(view.tabBarInteractive());
    view.setDragUsesFooter(false);
    view.selectTab(7); // no such tab
    view.selectTab(int(Section::Clipboard));
    EXPECT_EQ(tabs.selection(), Section::Clipboard);
    EXPECT_EQ(view.title(), QStringLiteral("Clipboard"));
    EXPECT_FALSE(view.headerUsesBar()) << "the Clipboard header is an inset";
}

// The chrome moves on the frame clock: the bar sinks and fades over 0.22 s for a drag over the bottom
// target and comes back as long; with reduced motion it only fades; the viewer's chrome fades the
// header and the bar over its own duration, at once for none.
TEST_F(TabsViewTest, TheChromeMovesOnTheFrameClock) {
    view.setDragUsesFooter(true);
    EXPECT_EQ(view.tabBarOffset(), 0);
    EXPECT_EQ(view.tabBarOpacity(), 1);
    EXPECT_FALSE(view.tabBarInteractive()) << "the bar takes no touches from the start";
    scheduler.advance(0.11);
    EXPECT_NEAR(view.tabBarOffset(), 16, 0.5);
    EXPECT_NEAR(view.tabBarOpacity(), 0.5, 0.02);
    scheduler.advance(0.11);
    EXPECT_EQ(view.tabBarOffset(), 32);
    EXPECT_EQ(view.tabBarOpacity(), 0);
    EXPECT_TRUE(frames.isRunning());
    scheduler.advance(animation::FrameClock::kSixtyHertz);
    EXPECT_FALSE(frames.isRunning()) << "no frames once the bar stands still";

    // Reduced motion brings a sunk bar back to its place over the same time, still hidden.
    environment.setReduceMotion(true);
    scheduler.advance(0.11);
    EXPECT_NEAR(view.tabBarOffset(), 16, 0.5);
    scheduler.advance(0.11);
    EXPECT_EQ(view.tabBarOffset(), 0);
    EXPECT_EQ(view.tabBarOpacity(), 0);
    view.setDragUsesFooter(false);
    scheduler.advance(0.11);
    EXPECT_EQ(view.tabBarOffset(), 0);
    EXPECT_NEAR(view.tabBarOpacity(), 0.5, 0.02);
    scheduler.advance(0.11);
    EXPECT_EQ(view.tabBarOpacity(), 1);

    // The viewer's chrome (0.16 s at most with reduced motion).
    tabs.setViewingPhoto(true);
    tabs.updatePhotoChrome(0, 0.3, true);
    scheduler.advance(0.08);
    EXPECT_NEAR(view.headerOpacity(), 0.5, 0.02);
    EXPECT_NEAR(view.tabBarOpacity(), 0.5, 0.02);
    scheduler.advance(0.08);
    EXPECT_EQ(view.headerOpacity(), 0);
    EXPECT_EQ(view.tabBarOpacity(), 0);
    tabs.updatePhotoChrome(1, 0, true);
    EXPECT_EQ(view.headerOpacity(), 1);
    EXPECT_EQ(view.tabBarOpacity(), 1);
}

TEST_F(TabsViewTest, OnlyTheSelectedTabCountsAsVisible) {
    view.tabShown(int(Section::Files));
    EXPECT_FALSE(tabs.visibleSection());
    view.tabShown(int(Section::Photos));
    EXPECT_EQ(tabs.visibleSection(), Section::Photos);
    view.tabHidden(int(Section::Files));
    EXPECT_EQ(tabs.visibleSection(), Section::Photos);
    view.tabHidden(int(Section::Photos));
    EXPECT_FALSE(tabs.visibleSection());
}

TEST_F(TabsViewTest, TheContentStartsBelowTheMeasuredHeaderUnlessTheViewerIsOpen) {
    view.setHeaderHeight(120);
    view.setHeaderHeight(-1); // not a height
    EXPECT_EQ(view.contentTop(), 59 + 120);
    EXPECT_EQ(view.contentBottom(), 101);
    tabs.setViewingPhoto(true);
    EXPECT_EQ(view.photosContentTop(), 59);
    EXPECT_EQ(view.contentTop(), 59 + 120);
    EXPECT_TRUE(view.dark());
    tabs.setViewingPhoto(false);
    view.selectTab(int(Section::Files));
    EXPECT_FALSE(view.dark());
    view.setPhotosUsable(false);
    EXPECT_TRUE(view.dark()) << "without Photos the window is dark";
}

} // namespace
} // namespace tavrin::app
