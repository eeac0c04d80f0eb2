#pragma once

#include "gallery/GalleryView.h"
#include "lift/LiftController.h"

#include <QMetaObject>
#include <QRectF>

namespace tavrin::app {

// The Photos tab's tile locations as the photo lift asks for them, in a window of a given frame.
class GalleryLiftTiles final : public lift::LiftTiles {
public:
    GalleryLiftTiles(gallery::TileLocations& tiles, QRectF window) : tiles_(tiles), window_(window) {}
    std::optional<QRectF> frame(const QString& asset, const QRectF& area) const override {
        return tiles_.frame(asset, area);
    }
    QImage image(const QString& asset) const override { return tiles_.image(asset); }
    std::optional<QRectF> windowBounds() const override { return window_; }

private:
    gallery::TileLocations& tiles_;
    QRectF window_;
};

// What the Photos tab reads of the lift.
std::optional<gallery::GalleryLift> gallerySummary(const std::optional<lift::Lift>& lift);

// The Photos tab's grid and the photo lift bound together: the grid's holds, stack taps and sends go
// to the lift, and what the lift holds goes back to the grid (the lifted stack, the tiles away in a
// send, those being deleted). Both outlive it. Main thread.
class GalleryLiftBinding {
public:
    GalleryLiftBinding(gallery::GalleryView& gallery, lift::LiftController& lift);
    GalleryLiftBinding(const GalleryLiftBinding&) = delete;
    GalleryLiftBinding& operator=(const GalleryLiftBinding&) = delete;
    ~GalleryLiftBinding();

private:
    void follow();

    gallery::GalleryView& gallery_;
    lift::LiftController& lift_;
    QMetaObject::Connection following_;
};

} // namespace tavrin::app
