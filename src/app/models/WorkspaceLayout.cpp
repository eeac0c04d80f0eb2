/*
 * Computes the workspace's lengths, header style and cube poses as pure functions of insets,
 * system version, selected tab and the values a peer sent. The lengths build on tabBarClearance,
 * so a change there moves the footer, chip, notice, toast and Files grid together. The pose
 * functions bound their input before a pose is built from it.
 */
#include "WorkspaceLayout.h"

#include <algorithm>
#include <cmath>

namespace tavrin::app {

namespace {

// Above the tab bar the footer keeps 10 points of air and 8 of its own margin; its control is 44 high.
constexpr double kFooterGap = 10 + 8;
constexpr double kFooterControlHeight = 44;
// The Files tab's import control under its grid.
constexpr double kFilesImportHeight = 62;

} // namespace

double tabBarClearance(double bottomInset, int systemVersion) {
    // With a bottom inset of 34 both branches give 83: 21 + 62 and 34 + 49. With no inset they
    // part: 62 from system 26, 49 before.
    return systemVersion >= 26 ? std::min(bottomInset, 21.0) + 62.0 : bottomInset + 49.0;
}

WorkspaceMetrics workspaceMetrics(double bottomInset, int systemVersion) {
    WorkspaceMetrics metrics;
    metrics.tabBarClearance = tabBarClearance(bottomInset, systemVersion);
    metrics.bottomLift = metrics.tabBarClearance - bottomInset;
    metrics.macFooterClearance = metrics.tabBarClearance + kFooterGap + kFooterControlHeight;
    metrics.phoneFooterClearance = 0;
    metrics.contentBottomInset = metrics.tabBarClearance + kFooterGap;
    metrics.statusChipBottomPadding = 14 + metrics.bottomLift;
    metrics.noticeBottomPadding = metrics.bottomLift + 16;
    metrics.toastBottomInset = metrics.bottomLift + 86;
    return metrics;
}

double filesViewportHeight(const EdgeInsets& insets, double frameHeight, double headerHeight, int systemVersion) {
    const double screen = insets.top + frameHeight + insets.bottom;
    // The top inset cancels out. A frame of 759 with a bottom inset of 34 and a header of 60
    // leaves 793 - 60 - (83 + 18) - 62 = 570.
    return screen - (insets.top + headerHeight) - (tabBarClearance(insets.bottom, systemVersion) + kFooterGap) -
           kFilesImportHeight;
}

HeaderAttachment headerAttachment(int systemVersion, Section selection) {
    return systemVersion >= 26 && selection != Section::Clipboard ? HeaderAttachment::SafeAreaBar
                                                                  : HeaderAttachment::SafeAreaInset;
}

bool headerHasMaterial(int systemVersion, Section selection) {
    // Clipboard is left out here and in headerAttachment, so on every system version its header is
    // a plain inset without material.
    return systemVersion < 26 && selection != Section::Clipboard;
}

QPointF cubeParkingSpot(const QRectF& bounds) {
    // The 180 point cap takes over once the bounds are taller than 750.
    return {bounds.center().x(), bounds.bottom() - std::min(0.24 * bounds.height(), 180.0)};
}

link::TavrinFilePreview::Pose returnedCubePose(std::uint8_t heightByte, std::optional<std::uint8_t> fractionByte,
                                               double aspect) {
    link::TavrinFilePreview::Pose pose;
    pose.y = std::min(heightByte / 255.0, 1.0);
    pose.fraction = std::clamp(fractionByte.value_or(66) / 255.0, -8.0, 4.0);
    pose.width = kCubePoseWidth;
    // An aspect that is not a number is the artwork's own.
    pose.aspect = std::isnan(aspect) ? kCubeArtworkAspect : std::clamp(aspect, 0.25, 8.0);
    pose.angle = 0;
    return pose;
}

link::TavrinFilePreview::Pose receivedPhoneCubePose(double height) {
    link::TavrinFilePreview::Pose pose;
    // The NaN test comes first because clamp would let a NaN through into the pose.
    pose.y = std::isnan(height) ? 0.0 : std::clamp(height, 0.0, 1.0);
    pose.fraction = 0.4;
    pose.width = kCubePoseWidth;
    pose.aspect = kCubeArtworkAspect;
    pose.angle = 0;
    return pose;
}

} // namespace tavrin::app
