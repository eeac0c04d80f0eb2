#pragma once

#include "CaptureIntake.h"
#include "gallery/GalleryView.h"
#include "platform/runtime/Scheduler.h"

namespace tavrin::app {

// The Photos grid as the camera intake sees it: its width and scale for the placeholders' thumbnails,
// and the wait for a saved photo's own tile. Main thread.
class GalleryCaptureTiles final : public CaptureTiles {
public:
    // How long the wait for a tile lasts after the refresh, and how often it looks.
    static constexpr double kWait = 2.0;
    static constexpr double kPoll = 0.016;

    GalleryCaptureTiles(Scheduler& scheduler, gallery::GalleryView& gallery) : scheduler_(scheduler), gallery_(gallery) {}

    std::optional<double> gridWidth() const override;
    double displayScale() const override { return gallery_.displayScale(); }
    Task<Wait> awaitTile(QString assetID, std::function<bool()> stop, CancellationToken token) override;

private:
    bool listed(const QString& assetID) const;

    Scheduler& scheduler_;
    gallery::GalleryView& gallery_;
};

} // namespace tavrin::app
