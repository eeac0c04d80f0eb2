/*
 * Answers what the tab needs to know about a lift: which photos it holds, whether more may join,
 * what shows behind it and how the burn prompt reads. The camera row's look builds on the
 * grid-reveal rule, so changing that rule also changes the row's button and accessibility.
 */
#include "GalleryLift.h"

#include <QCoreApplication>
#include <algorithm>

namespace tavrin::gallery {

std::vector<QString> GalleryLift::liftedAssets() const {
    if (landed) {
        return {};
    }
    std::vector<QString> assets{asset};
    for (const Stacked& stacked : stack) {
        assets.push_back(stacked.asset);
    }
    return assets;
}

bool canAddToStack(const std::optional<GalleryLift>& lift) {
    return lift && (lift->stage == GalleryLift::Stage::Touching || lift->stage == GalleryLift::Stage::Held);
}

bool revealsGridForLift(bool viewerOpen, const std::optional<GalleryLift>& lift, bool viewerDismissing) {
    if (!viewerOpen || !lift || lift->dismissalFlight) {
        return false;
    }
    // A returning lift shows the grid only while the viewer itself is being dismissed; the other
    // stages show it regardless.
    return lift->stage == GalleryLift::Stage::Returning ? viewerDismissing : true;
}

CameraRowLook cameraRowLook(bool viewerOpen, const std::optional<GalleryLift>& lift, bool viewerDismissing,
                            bool savingCapture) {
    const bool reveals = revealsGridForLift(viewerOpen, lift, viewerDismissing);
    const bool liftOverGrid = lift && (!viewerOpen || reveals);
    return {!liftOverGrid && !savingCapture, !viewerOpen, !viewerOpen || reveals};
}

QString burnPrompt(const GalleryLift& lift) {
    const bool video = lift.mediaType == photostore::MediaType::Video;
    if (lift.stack.empty()) {
        return video ? QCoreApplication::translate("Gallery", "Drop to Burn Video")
                     : QCoreApplication::translate("Gallery", "Drop to Burn Photo");
    }
    // Comparing each stacked photo with the lead is enough, because if none differs from it they
    // all share one type.
    const bool mixed = std::any_of(lift.stack.begin(), lift.stack.end(),
                                   [&lift](const GalleryLift::Stacked& s) { return s.mediaType != lift.mediaType; });
    // The lead is not part of the stack, hence the extra one: a video over two stacked videos
    // gives 3 and "Drop to Burn 3 Videos".
    const int count = int(lift.stack.size()) + 1;
    if (mixed) {
        return QCoreApplication::translate("Gallery", "Drop to Burn %1 Items").arg(count);
    }
    return video ? QCoreApplication::translate("Gallery", "Drop to Burn %1 Videos").arg(count)
                 : QCoreApplication::translate("Gallery", "Drop to Burn %1 Photos").arg(count);
}

double windowCornerRadius(const std::vector<double>& screenCornerRadii) {
    const double largest =
        screenCornerRadii.empty() ? 0 : *std::max_element(screenCornerRadii.begin(), screenCornerRadii.end());
    return largest > 0 ? largest : 55;
}

} // namespace tavrin::gallery
