#pragma once

#include "Tabs.h"
#include "link/presence/TavrinFilePreview.h"

#include <QPointF>
#include <QRectF>
#include <cstdint>
#include <optional>

namespace tavrin::app {

// The room the tab bar takes above the bottom of the screen. From system 26 the bar floats over a
// home-indicator inset it caps at 21 points; before, it stands on the whole inset.
double tabBarClearance(double bottomInset, int systemVersion);

// The workspace's lengths that follow from the bottom safe inset and the system version: where the
// footer, the status chip, the notice and the toast sit above the tab bar.
struct WorkspaceMetrics {
    // The tavrins' inset from the screen edge where a held file shows.
    static constexpr double kFileTavrinInset = 14;

    double tabBarClearance = 0;
    // The tab bar's height above the bottom inset.
    double bottomLift = 0;
    // Room the desktop's surface keeps above the tab bar for its footer; the phone's keeps none.
    double macFooterClearance = 0;
    double phoneFooterClearance = 0;
    // The tabs' content ends this far above the bottom of the screen.
    double contentBottomInset = 0;
    // Bottom paddings inside the safe area.
    double statusChipBottomPadding = 0;
    double noticeBottomPadding = 0;
    double toastBottomInset = 0;

    bool operator==(const WorkspaceMetrics&) const = default;
};

WorkspaceMetrics workspaceMetrics(double bottomInset, int systemVersion);

// The height of the Files grid's first screenful: the window less the header, the footer's room above
// the tab bar and the import control.
double filesViewportHeight(const EdgeInsets& insets, double frameHeight, double headerHeight, int systemVersion);

// How the header is attached above the tab content.
enum class HeaderAttachment {
    SafeAreaBar, // with a soft edge under it, content scrolls beneath
    SafeAreaInset,
};
HeaderAttachment headerAttachment(int systemVersion, Section selection);
// Whether the header draws a material of its own behind it.
bool headerHasMaterial(int systemVersion, Section selection);

// Where a cube flying in from a peer comes to rest: centred, above the bottom by a quarter of the
// height at most 180 points.
QPointF cubeParkingSpot(const QRectF& bounds);

// The cube's width in every pose the workspace makes for it.
inline constexpr double kCubePoseWidth = 215;
// Width over height of the cube artwork.
inline constexpr double kCubeArtworkAspect = 1.1487179487179486;

// The pose a cube the desktop sent back lands with: its edge height and fraction in 255ths (the
// fraction 66/255 when the desktop gave no edge pose), at the cube's width.
link::TavrinFilePreview::Pose returnedCubePose(std::uint8_t heightByte, std::optional<std::uint8_t> fractionByte,
                                               double aspect);

// The pose of a cube received from another phone without a release pose: at the given edge height,
// a little inside the edge.
link::TavrinFilePreview::Pose receivedPhoneCubePose(double height);

} // namespace tavrin::app
