#pragma once

#include <QImage>
#include <QRectF>
#include <QString>
#include <optional>

namespace tavrin::gallery {

class GalleryGridController;

// Where the Photos grid's tiles are, for the tab's landings and captures and for the lift: owned by the
// tab for its whole life, connected to whichever grid controller shows it. Without one every question
// answers none and every command does nothing. Main thread only.
class TileLocations {
public:
    TileLocations() = default;
    TileLocations(const TileLocations&) = delete;
    TileLocations& operator=(const TileLocations&) = delete;
    ~TileLocations();

    // The tile's window frame while at least 55 % of its height lies within `rect` (window coordinates).
    std::optional<QRectF> frame(const QString& assetID, const QRectF& rect) const;
    // The picture the asset's tile shows; null without a tile.
    QImage image(const QString& assetID) const;
    // Shows `image` in the asset's tile unless the tile has a picture already.
    void fillImage(const QImage& image, const QString& assetID);
    // Where the asset's tile is or will settle, in window coordinates.
    std::optional<QRectF> settledFrame(const QString& assetID) const;
    void scrollToNewest(bool animated);
    void stopScroll();

private:
    friend class GalleryGridController;
    GalleryGridController* controller_ = nullptr;
};

} // namespace tavrin::gallery
