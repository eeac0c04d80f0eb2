/*
 * Packs a held cube's pose and pull into one preview sample, and paces preview retries.
 */
#include "HeldPreview.h"

#include <algorithm>

namespace tavrin::pairing {

HeldPreview heldPreviewSample(const QByteArray& id, double pull, const link::TavrinFilePreview::Pose& pose) {
    return HeldPreview{id,
                       pull >= 0 ? std::min(pull, 1.0) : 0.0,
                       link::TrialEdgePose::of(pose.y, pose.fraction),
                       pose.fraction,
                       pose.width,
                       pose.angle};
}

double previewRetryDelay(int closedAttempts) {
    // A negative count waits 0 s, 3 gives 0.45 s, and 7 is capped.
    return std::min(std::max(closedAttempts, 0) * 0.15, 1.0);
}

} // namespace tavrin::pairing
