#pragma once

#include "link/cube/TrialRecords.h"
#include "link/presence/TavrinFilePreview.h"

#include <QByteArray>
#include <optional>

namespace tavrin::pairing {

// One sample of a cube held toward a nearby phone, before it is released: what that phone needs to show
// the cube coming in. `id` is the public key that becomes the offer key once the cube is parked, so the
// receiving phone can match the sample to the offer that follows.
struct HeldPreview {
    QByteArray id;
    double pull = 0;             // 0...1
    link::TrialEdgePose pose;    // height and fraction, one byte each
    double fraction = 0;         // before quantisation
    std::optional<double> width;
    std::optional<double> angle;

    bool operator==(const HeldPreview&) const = default;
};

// The pose's aspect is not sent; a pull outside 0...1 (or NaN) is clamped, NaN to 0.
HeldPreview heldPreviewSample(const QByteArray& id, double pull, const link::TavrinFilePreview::Pose& pose);

// The wait before the next preview route after the n-th closed attempt: 150 ms more each time, at most 1 s.
double previewRetryDelay(int closedAttempts);

} // namespace tavrin::pairing
