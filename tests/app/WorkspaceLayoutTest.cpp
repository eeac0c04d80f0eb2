/*
 * Pins the exact numbers that the workspace's layout functions return for given insets, system
 * versions and rectangles. The bar tests pass a bottom inset and a system version through two
 * small helpers into the metrics, while the others call the layout and cube pose functions
 * directly. Doubles are compared with EXPECT_EQ, with no tolerance, so even a reordered
 * floating-point expression can fail a test. The tests share no state and can run in any order.
 */
#include "app/models/WorkspaceLayout.h"
#include "ui/DeviceProfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tavrin::app {
namespace {

ui::PhoneProfile phone(double bottomInset, int systemVersion) {
    ui::PhoneProfile profile = ui::PhoneProfile::midSizePhone();
    profile.safeArea.setBottom(bottomInset);
    profile.systemVersion = systemVersion;
    return profile;
}

// Just the bottom inset and the system version reach the metrics, so the profile's other values
// cannot change a result.
WorkspaceMetrics metricsOf(const ui::PhoneProfile& profile) {
    return workspaceMetrics(profile.safeArea.bottom(), profile.systemVersion);
}

TEST(WorkspaceLayoutTest, TheTabBarClearanceBranchesOnTheSystemVersion) {
    const struct {
        double bottomInset;
        int system;
        // The other columns follow from the clearance: lift is clearance less inset, macFooter
        // adds 62, contentBottom adds 18. For inset 50 on system 26 that is 21 + 62 = 83, then 33,
        // 145 and 101.
        double clearance, lift, macFooter, contentBottom;
    } cases[] = {
        // The floating bar caps the inset at 21; the standing bar adds the whole inset.
        {34, 26, 83, 49, 145, 101},
        {34, 17, 83, 49, 145, 101},
        {0, 26, 62, 62, 124, 80},
        {0, 18, 49, 49, 111, 67},
        {21, 26, 83, 62, 145, 101},
        {50, 26, 83, 33, 145, 101},
        {50, 25, 99, 49, 161, 117},
    };
    for (const auto& c : cases) {
        const WorkspaceMetrics m = metricsOf(phone(c.bottomInset, c.system));
        // Every row fails at the same source lines, so the trace is what tells which row it was.
        SCOPED_TRACE(testing::Message() << "inset " << c.bottomInset << ", system " << c.system);
        EXPECT_EQ(m.tabBarClearance, c.clearance);
        EXPECT_EQ(m.bottomLift, c.lift);
        EXPECT_EQ(m.macFooterClearance, c.macFooter);
        EXPECT_EQ(m.phoneFooterClearance, 0);
        EXPECT_EQ(m.contentBottomInset, c.contentBottom);
        // The tabs' own insets agree with the workspace.
        EXPECT_EQ(tabContentInsets({59, 0, c.bottomInset, 0}, 96, false, c.system).bottom, c.contentBottom);
    }
}

TEST(WorkspaceLayoutTest, ChipNoticeAndToastSitAboveTheTabBar) {
    const WorkspaceMetrics newer = metricsOf(phone(34, 26));
    // All three follow the bottom lift, here 83 - 34 = 49: plus 14 for the chip, 16 for the notice
    // and 86 for the toast.
    EXPECT_EQ(newer.statusChipBottomPadding, 63);
    EXPECT_EQ(newer.noticeBottomPadding, 65);
    EXPECT_EQ(newer.toastBottomInset, 135);
    // Inside the safe area the chip's bottom edge is the clearance plus 14 above the screen's bottom.
    EXPECT_EQ(34 + newer.statusChipBottomPadding, newer.tabBarClearance + 14);

    // With no inset the standing bar's lift is also 49, hence the same three numbers; the floating
    // bar's is 62, which moves each up by 13.
    const WorkspaceMetrics older = metricsOf(phone(0, 18));
    EXPECT_EQ(older.statusChipBottomPadding, 63);
    EXPECT_EQ(older.noticeBottomPadding, 65);
    EXPECT_EQ(older.toastBottomInset, 135);
    const WorkspaceMetrics flat = metricsOf(phone(0, 26));
    EXPECT_EQ(flat.statusChipBottomPadding, 76);
    EXPECT_EQ(flat.toastBottomInset, 148);
}

TEST(WorkspaceLayoutTest, FilesViewportIsTheScreenLessHeaderFooterAndImport) {
    // 852 high with 59 and 34 insets: the reader's frame is 759.
    const EdgeInsets insets{59, 0, 34, 0};
    // The frame excludes both insets, so they are added back to get the screen: 759 + 59 + 34 =
    // 852. The result is 852 - 179 - 101 - 62 = 510.
    EXPECT_EQ(filesViewportHeight(insets, 759, 120, 26), 852 - (59 + 120) - (83 + 18) - 62);
    // Without a bottom inset the frame reaches the bottom of the screen.
    EXPECT_EQ(filesViewportHeight({59, 0, 0, 0}, 793, 120, 26), 852 - (59 + 120) - (62 + 18) - 62);
    EXPECT_EQ(filesViewportHeight({59, 0, 0, 0}, 793, 120, 18), 852 - (59 + 120) - (49 + 18) - 62);
}

TEST(WorkspaceLayoutTest, HeaderAttachmentFollowsSystemAndTab) {
    EXPECT_EQ(headerAttachment(26, Section::Photos), HeaderAttachment::SafeAreaBar);
    EXPECT_EQ(headerAttachment(26, Section::Files), HeaderAttachment::SafeAreaBar);
    EXPECT_EQ(headerAttachment(26, Section::Clipboard), HeaderAttachment::SafeAreaInset);
    EXPECT_EQ(headerAttachment(18, Section::Photos), HeaderAttachment::SafeAreaInset);
    EXPECT_FALSE(headerHasMaterial(26, Section::Photos));
    EXPECT_TRUE(headerHasMaterial(18, Section::Files));
    // The version alone does not decide: on 18 Files has the material and Clipboard does not.
    EXPECT_FALSE(headerHasMaterial(18, Section::Clipboard));
}

TEST(WorkspaceLayoutTest, ParkingSpotIsCentredAboveTheBottom) {
    EXPECT_EQ(cubeParkingSpot(QRectF(0, 0, 393, 852)), QPointF(196.5, 852 - 180));
    // A short workspace parks a quarter of its height up at most.
    EXPECT_EQ(cubeParkingSpot(QRectF(10, 100, 200, 500)), QPointF(110, 600 - 120));
}

TEST(WorkspaceLayoutTest, ReturnedCubePoseInTwoHundredFiftyFifths) {
    const auto withEdgePose = returnedCubePose(128, std::uint8_t(64), 1.5);
    EXPECT_EQ(withEdgePose.y, 128 / 255.0);
    EXPECT_EQ(withEdgePose.fraction, 64 / 255.0);
    EXPECT_EQ(withEdgePose.width, 215);
    EXPECT_EQ(withEdgePose.aspect, 1.5);
    EXPECT_EQ(withEdgePose.angle, 0);
    EXPECT_TRUE(withEdgePose.isValid());

    const auto withoutEdgePose = returnedCubePose(255, std::nullopt, 20);
    EXPECT_EQ(withoutEdgePose.y, 1);
    // Without an edge pose the fraction falls back to 66 / 255.
    EXPECT_EQ(withoutEdgePose.fraction, 0.25882352941176473);
    // The aspect is held between 0.25 and 8, so 20 and 0.1 land on the bounds.
    EXPECT_EQ(withoutEdgePose.aspect, 8);
    EXPECT_EQ(returnedCubePose(0, std::uint8_t(0), 0.1).aspect, 0.25);
    EXPECT_TRUE(returnedCubePose(0, std::nullopt, std::numeric_limits<double>::quiet_NaN()).isValid());
}

TEST(WorkspaceLayoutTest, ReceivedPhoneCubePoseClampsTheHeight) {
    const auto pose = receivedPhoneCubePose(1.4);
    EXPECT_EQ(pose.y, 1);
    EXPECT_EQ(pose.fraction, 0.4);
    EXPECT_EQ(pose.width, 215);
    EXPECT_EQ(pose.aspect, 1.1487179487179486);
    EXPECT_EQ(receivedPhoneCubePose(-0.3).y, 0);
    // NaN compares false with both bounds, so a clamp by comparisons alone could let it through;
    // it must come out as 0.
    EXPECT_EQ(receivedPhoneCubePose(std::numeric_limits<double>::quiet_NaN()).y, 0);
    EXPECT_EQ(receivedPhoneCubePose(0.6).y, 0.6);
    EXPECT_TRUE(pose.isValid());
}

} // namespace
} // namespace tavrin::app
