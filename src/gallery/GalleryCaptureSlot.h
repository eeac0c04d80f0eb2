#pragma once

#include "photos/CaptureSaver.h"

#include <QImage>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>

namespace tavrin::gallery {

// A camera capture still being saved to the library: a placeholder tile at the newest end until its
// asset takes its place. The asset identifier box is shared by every copy of the slot, so the
// identifier the saving code writes is seen by every copy the grid holds.
struct GalleryCaptureSlot {
    QUuid captureID;
    std::shared_ptr<photos::CaptureSlot> assetID = std::make_shared<photos::CaptureSlot>();
    QImage thumbnail;

    // The grid's item identifier: "capture:" and the UUID in upper case with hyphens.
    QString itemID() const;
    std::optional<QString> savedAssetID() const { return assetID ? assetID->get() : std::nullopt; }

    // The same capture with the very same thumbnail (or none in both); the asset id is not compared.
    bool operator==(const GalleryCaptureSlot& other) const;
};

} // namespace tavrin::gallery
