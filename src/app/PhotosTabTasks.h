#pragma once

#include "PhotosTabCards.h"
#include "PhotosTabLift.h"
#include "gallery/GalleryView.h"
#include "gallery/LibraryUpdateHold.h"
#include "ui/Environment.h"

#include <QObject>
#include <QUuid>
#include <functional>
#include <optional>
#include <vector>

namespace tavrin::app {

class RootState;

// The Photos tab's hooks on what happens around it. Choosing the tab again refreshes it. The desktop
// link's receptions hold the library's changes back until they end, the link stops being connected or
// the scene goes to the background. The scene's return refreshes the library (forced after it was away);
// its leaving for the background drops the lift, the landings and the open viewer; leaving the tab drops
// the lift. New arrivals, or a lift that ends while arrivals wait, close the open viewer, so the grid
// it holds still can show their tiles. Main thread; everything it is given outlives it.
class PhotosTabTasks {
public:
    // `tabSelected`: the Photos tab is the one chosen.
    PhotosTabTasks(RootState& root, ui::Environment& environment, std::function<bool()> tabSelected,
                   gallery::GalleryView& gallery, PhotosTabLift& lift, PhotosTabCards& cards);
    PhotosTabTasks(const PhotosTabTasks&) = delete;
    PhotosTabTasks& operator=(const PhotosTabTasks&) = delete;

    // The root, the tab chosen or the environment changed.
    void follow();

private:
    void followScene();
    void followArrivals();

    RootState& root_;
    ui::Environment& environment_;
    std::function<bool()> tabSelected_;
    gallery::GalleryView& gallery_;
    PhotosTabLift& lift_;
    PhotosTabCards& cards_;
    gallery::LibraryUpdateHold hold_;
    std::optional<ui::Environment::ScenePhase> phase_;
    bool tabActive_ = false;
    std::vector<QUuid> arrivalIDs_;
    std::optional<QUuid> liftID_;
    // The context of its connections: last, so they end first.
    QObject following_;
};

} // namespace tavrin::app
