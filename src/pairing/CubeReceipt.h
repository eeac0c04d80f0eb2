#pragma once

#include "link/presence/TavrinFilePreview.h"

#include <QByteArray>
#include <optional>

namespace tavrin::pairing {

// A completed phone pairing, on either phone.
struct CubeReceipt {
    QByteArray id; // the offer key
    double height = 0;
    bool outgoing = false; // this phone gave the cube
    std::optional<link::TavrinFilePreview::Pose> releasePose;
    std::optional<double> closeAt; // Unix seconds: when both phones close their pairing views

    bool operator==(const CubeReceipt&) const = default;
};

} // namespace tavrin::pairing
