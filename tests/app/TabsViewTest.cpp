#include "app/TabsView.h"

#include <gtest/gtest.h>

namespace tavrin::app {
namespace {

struct TabsViewTest : ::testing::Test {
    Tabs tabs;
    ui::DeviceProfile device{ui::PhoneProfile::midSizePhone()};
    ui::Environment environment;
    TabsView view{tabs, device, environment};
};

TEST_F(TabsViewTest, TheViewerAndTheBottomTargetKeepTheTab) {
    tabs.setViewingPhoto(true);
    view.selectTab(int(Section::Files));
    EXPECT_EQ(tabs.selection(), Section::Photos);
    tabs.setViewingPhoto(false);
    view.setDragUsesFooter(true);
    view.selectTab(int(Section::Files));
    EXPECT_EQ(tabs.selection(), Section::Photos);
    EXPECT_EQ(view.tabBarOffset(), 32);
    EXPECT_FALSE(view.tabBarInteractive());
    view.setDragUsesFooter(false);
    view.selectTab(7); // no such tab
    view.selectTab(int(Section::Clipboard));
    EXPECT_EQ(tabs.selection(), Section::Clipboard);
    EXPECT_EQ(view.title(), QStringLiteral("Clipboard"));
    EXPECT_FALSE(view.headerUsesBar()) << "the Clipboard header is an inset";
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
