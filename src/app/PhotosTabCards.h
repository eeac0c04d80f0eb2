#pragma once

#include "WorkspaceSurfaces.h"
#include "cards/CardPictures.h"
#include "cards/PreviewOverlay.h"
#include "gallery/GalleryView.h"
#include "gallery/IncomingLandings.h"
#include "lift/LiftController.h"

#include <QObject>
#include <functional>
#include <memory>

namespace tavrin::app {

class RootState;

// The Photos tab's transfer cards put together: the landing of the tab's arrivals in their tiles, and
// two card overlays over the tab, the desktop's on the left edge and the other phone's on the right,
// each with its link's live drag, the outgoing queue and its edge's controls; a pulled-back card flies
// into the tile its photo left. The tab draws `mac` and `phone` with TransferCards. Main thread.
class PhotosTabCards final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* mac READ mac CONSTANT)
    Q_PROPERTY(QObject* phone READ phone CONSTANT)

public:
    PhotosTabCards(RootState& root, WorkspaceSurfaces& surfaces, gallery::GalleryView& gallery,
                   lift::LiftController& lift, std::function<bool()> reduceMotion, std::function<bool()> tabActive);
    PhotosTabCards(const PhotosTabCards&) = delete;
    PhotosTabCards& operator=(const PhotosTabCards&) = delete;
    ~PhotosTabCards() override;

    QObject* mac() { return mac_.get(); }
    QObject* phone() { return phone_.get(); }
    gallery::IncomingLandings& landings() { return landings_; }
    // Something the cards follow changed: the root, the tab's geometry, the scene or the settings.
    void follow();

private:
    class Tiles;
    class Library;

    std::unique_ptr<cards::PreviewOverlay> overlay(link::TavrinFilePreview::Edge edge, link::RemotePreview* remote,
                                                   std::function<surface::TavrinControls()> controls);

    RootState& root_;
    WorkspaceSurfaces& surfaces_;
    gallery::GalleryView& gallery_;
    lift::LiftController& lift_;
    std::function<bool()> reduceMotion_;
    std::function<bool()> tabActive_;
    std::unique_ptr<Tiles> tiles_;
    std::unique_ptr<Library> library_;
    cards::WorkerCardPictureReader pictures_;
    gallery::IncomingLandings landings_;
    std::unique_ptr<cards::PreviewOverlay> mac_;
    std::unique_ptr<cards::PreviewOverlay> phone_;
    bool following_ = false;
    // What the grid was last told of the arrivals.
    std::vector<link::PreviewArrival> shownArrivals_;
    int landingsVersion_ = 0;
    int shownLandingsVersion_ = -1;
};

} // namespace tavrin::app
