/*
 * Turns the scene phase, the tab choice, the link's signals and the lift's changes into calls on
 * the gallery, the library hold, the lift and the cards. Each pass of follow() compares the
 * present values with those kept from the pass before, so a repeat with nothing changed drops
 * nothing. The link's signals go straight to the hold, while a change of the lift reruns only
 * followArrivals().
 */
#include "PhotosTabTasks.h"

#include "link/core/TavrinLink.h"
#include "models/RootState.h"
#include "models/Tabs.h"

namespace tavrin::app {

using Phase = ui::Environment::ScenePhase;

PhotosTabTasks::PhotosTabTasks(RootState& root, ui::Environment& environment,
                               std::function<bool()> tabSelected, gallery::GalleryView& gallery,
                               PhotosTabLift& lift, PhotosTabCards& cards)
    : root_(root), environment_(environment), tabSelected_(std::move(tabSelected)), gallery_(gallery),
      lift_(lift), cards_(cards), hold_([&gallery] { return gallery.photos(); }) {
    link::TavrinLink& desk = root.link();
    QObject::connect(&desk, &link::TavrinLink::receptionEvent, &following_,
                     [this](const link::FileReception& reception) { hold_.received(reception); });
    QObject::connect(&desk, &link::TavrinLink::statusChanged, &following_,
                     [this, &desk] { hold_.linkStatusChanged(desk.status()); });
    QObject::connect(&lift.controller(), &lift::LiftController::changed, &following_,
                     [this] { followArrivals(); });
    // The first pass takes up the present state here, without waiting for a change to be reported.
    follow();
}

void PhotosTabTasks::follow() {
    followScene();
    const bool active = tabSelected_() && environment_.scenePhase() == Phase::Active;
    if (active != tabActive_) {
        tabActive_ = active;
        gallery_.setTabActive(active);
        if (!active) {
            lift_.controller().discardLift();
        }
    }
    gallery_.setReduceMotion(environment_.reduceMotion());
    gallery_.reselect(root_.tabs().photosReselected());
    followArrivals();
}

// The first phase seen refreshes as the tab comes on screen; a return to active reads the library
// again in full, since what changed meanwhile may not have been heard.
void PhotosTabTasks::followScene() {
    const Phase phase = environment_.scenePhase();
    if (phase == phase_) {
        return;
    }
    // On the first pass phase_ is still empty, so becoming active refreshes with false; a later
    // inactive to active passes true.
    const std::optional<Phase> old = std::exchange(phase_, phase);
    if (phase == Phase::Active) {
        gallery_.refreshLibrary(old.has_value());
    } else if (phase == Phase::Background) {
        hold_.release();
        lift_.controller().discardLift();
        cards_.landings().clear();
        lift_.viewer().clear();
    }
}

void PhotosTabTasks::followArrivals() {
    std::vector<QUuid> ids;
    for (const link::PreviewArrival& arrival : root_.tabs().photoArrivals()) {
        ids.push_back(arrival.preview.id);
    }
    const auto& lift = lift_.controller().lift();
    const std::optional<QUuid> liftID = lift ? std::optional(lift->id) : std::nullopt;
    // Arrivals that come during a lift are recorded but close nothing until it ends. With [A] seen
    // before, [A] again leaves a reopened viewer alone, while [A, B] closes it. Both conditions
    // read the previous pass's values, so they must be worked out before those are replaced below.
    const bool newArrivals = ids != arrivalIDs_ && !ids.empty() && !liftID;
    const bool liftEnded = liftID_ && !liftID && !ids.empty();
    arrivalIDs_ = std::move(ids);
    liftID_ = liftID;
    if ((newArrivals || liftEnded) && lift_.viewer().isOpen()) {
        lift_.viewer().clear();
    }
}

} // namespace tavrin::app
