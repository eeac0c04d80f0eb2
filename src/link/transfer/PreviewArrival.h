#pragma once

#include "link/presence/TavrinFilePreview.h"
#include "link/transfer/FileReception.h"

#include <QString>
#include <optional>

namespace tavrin::link {

// A stored file of the current batch, waiting to be announced.
struct SavedPreview {
    TavrinFilePreview preview;
    Destination destination = Destination::Files;
    std::optional<QString> assetID;  // photos only
    std::optional<QString> filePath; // the published file
    int stackIndex = 0;              // the item's position in the sender's stack

    bool operator==(const SavedPreview&) const = default;
};

// One arrived item as the interface lands it.
struct PreviewArrival {
    TavrinFilePreview preview; // the card the landing starts from
    Destination destination = Destination::Files;
    std::optional<QString> assetID;
    std::optional<QString> filePath;
    int stackIndex = 0;
    double startsAt = 0;                                          // media time the landing starts at
    std::optional<QString> localArtworkPath;                      // set only by producers outside the link
    TavrinFilePreview::Edge edge = TavrinFilePreview::Edge::Left; // right on a phone-peer link
    bool revealsPhotoInGrid = true;

    bool operator==(const PreviewArrival&) const = default;
};

} // namespace tavrin::link
