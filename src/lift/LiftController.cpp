/*
 * Turns the hold events of a photo into one lift and takes it to its end. handleHold starts it
 * with begin and feeds later events to move, which picks the bottom target or one of the two side
 * routes and, on release, hands over to the sender, the burner or cancelLift. Most changes are
 * made on a copy of the lift and committed with setLift, which stores the animation and then emits
 * changed. Delayed work such as settling, joining and landing carries the lift's id and does
 * nothing once another lift has taken its place.
 */
#include "LiftController.h"

#include "LiftSender.h"
#include "preview/CardSizes.h"

#include <QLineF>
#include <algorithm>
#include <cmath>

namespace tavrin::lift {

using animation::Animation;
using gestures::GestureState;
using link::TavrinFilePreview;
using outgoing::PhoneOutgoingTransfer;

namespace {
// The bottom target engages above this pull, compared in single precision.
constexpr double kBottomEngaged = double(0.06f);
// The angle heldPose reports for the card, replaced by 0 under reduced motion.
constexpr double kLeadTilt = -8;
} // namespace

// The declaration order of the members matters here: env_ is filled first, images_ is built from
// it, and stack_ and sender_ are then given images_.
LiftController::LiftController(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)),
      images_(env_.library, env_.encoder, env_.pairingCubeAssetID, env_.cubeArtwork), stack_(images_),
      sender_(std::make_unique<LiftSender>(*this, images_)),
      cubeReturn_(
          env_.scheduler,
          [this] {
              if (state_.pairingCubeReturn) {
                  revealReleasedTiles({state_.pairingCubeReturn->id});
              }
          },
          [this] { finishPairingCubeReturn(); }) {}

// Defined here because the header only forward-declares LiftSender, and unique_ptr needs the
// complete type to destroy it.
LiftController::~LiftController() = default;

Animation LiftController::settleSpring() const { return Animation::spring(reduceMotion() ? 0.22 : 0.33, 0.84); }

// The animation is stored before the signal because LiftLayer reads lastAnimation while handling
// it. Passing none also clears the previous animation, so an unrelated change does not reuse it.
void LiftController::publish(std::optional<Animation> animation) {
    lastAnimation_ = animation;
    Q_EMIT changed();
}

void LiftController::setLift(std::optional<Lift> lift, std::optional<Animation> animation) {
    state_.lift = std::move(lift);
    publish(animation);
}

void LiftController::setSelectedPhotos(std::vector<SelectedPhoto> photos) {
    if (photos.size() > Lift::kMaxPhotos) {
        photos.resize(Lift::kMaxPhotos);
    }
    state_.selectedPhotos = std::move(photos);
    publish(std::nullopt);
}

// Empty when `asset` is not selected or its own card is still travelling. Otherwise it returns the
// selected photos that are not travelling, in selection order and with `asset` among them, which
// is why begin skips it.
std::vector<SelectedPhoto> LiftController::selection(const QString& asset) const {
    const auto isReleased = [this](const QString& id) {
        return std::any_of(state_.releasedTiles.begin(), state_.releasedTiles.end(),
                           [&id](const auto& entry) { return entry.second == id; });
    };
    const auto& selected = state_.selectedPhotos;
    const bool inSelection = std::any_of(selected.begin(), selected.end(), [&asset](const SelectedPhoto& photo) {
        return photo.asset->localIdentifier == asset;
    });
    if (!inSelection || isReleased(asset)) {
        return {};
    }
    std::vector<SelectedPhoto> result;
    std::copy_if(selected.begin(), selected.end(), std::back_inserter(result),
                 [&isReleased](const SelectedPhoto& photo) { return !isReleased(photo.asset->localIdentifier); });
    return result;
}

// `fraction` is the share of the card past the edge when it is centred on the finger. With a right
// edge at 400, a finger at 380 and a card 100 wide, it is 0.5 - 20 / 100 = 0.3, since the card
// spans 330 to 430. It is 0.5 with the finger on the edge and grows beyond it.
TavrinFilePreview::Pose LiftController::heldPose(const Lift& lift, const QRectF& bounds, bool toPhone) const {
    const QSizeF card = preview::photoCardDragSize(lift.imageSize(), bounds.size());
    const double edgeDistance = toPhone ? bounds.right() - lift.location.x() : lift.location.x() - bounds.left();
    const double rise = lift.location.y() - bounds.top();
    TavrinFilePreview::Pose pose;
    // Bounds lower than one point would blow up the quotient, so the bare distance is clamped
    // instead. Normally 200 points down in a height of 800 gives 0.25.
    pose.y = std::clamp(bounds.height() < 1 ? rise : rise / bounds.height(), 0.0, 1.0);
    pose.fraction = std::clamp(0.5 - edgeDistance / std::max(card.width(), 1.0), -8.0, 4.0);
    pose.width = std::clamp(card.width(), 1.0, 1024.0);
    pose.aspect = std::clamp(card.width() / card.height(), 0.25, 8.0);
    pose.angle = reduceMotion() ? 0 : kLeadTilt;
    return pose;
}

void LiftController::handleHold(const HoldEvent& event, const photostore::AssetRef& asset, const QImage& image,
                                const QRectF& frame, const QRectF& bounds) {
    switch (event.state) {
    case GestureState::Began:
        begin(event, asset, image, frame);
        return;
    case GestureState::Cancelled:
    case GestureState::Failed:
        // Only a lift that still follows the finger goes back: a burn or a return under way keeps its course.
        if (state_.lift && state_.lift->asset == asset->localIdentifier && state_.lift->takesInput()) {
            cancelLift(bounds, state_.selectedPhotos.empty());
        }
        return;
    case GestureState::Changed:
    case GestureState::Ended:
        // The release goes through move as well, so the outcome is decided from the pull at the
        // final finger position.
        move(event, asset, bounds);
        return;
    case GestureState::Possible:
        return;
    }
}

void LiftController::begin(const HoldEvent& event, const photostore::AssetRef& asset, const QImage& image,
                           const QRectF& frame) {
    // One lift at a time: a new one also waits until the cards flying home have arrived and the
    // viewer has stopped moving.
    if (state_.lift || !state_.returningIDs.empty() || (viewer_ && viewer_->isMoving())) {
        return;
    }
    const double now = env_.scheduler.clock().mediaTime();
    Lift lift = pressedLift(*asset, image, frame, event.location, now);
    for (const auto& selected : selection(asset->localIdentifier)) {
        if (selected.asset->localIdentifier == lift.asset) {
            continue;
        }
        // Selected companions start at the pressed tile's frame and already joined, so they need
        // no flight of their own, unlike photos tapped later in addToStack.
        lift.stack.push_back({QUuid::createUuid(), now, selected.asset, selected.thumbnail, frame, true, std::nullopt});
    }
    // A lift starts out aimed at the desktop. The flag must match the side whose controls are in
    // use, because updateDragEdge and cancelLift use it to find what to clear.
    state_.dragToPhone = false;
    setLift(std::move(lift));
    if (viewerOpen()) {
        // The viewer's chrome comes back while a photo is carried out of it.
        viewer_->setChrome(1, 0.18);
    }
    if (isCube(asset->localIdentifier) && env_.hooks.warmPairingDiscovery) {
        env_.hooks.warmPairingDiscovery();
    }
    const auto controls = env_.mac.controls();
    controls.liftFeedback();
    controls.trackHeldFile(event.location, std::nullopt);
    const QUuid id = state_.lift->id;
    joins_.clear();
    // The lift is published as Touching first and becomes Held a turn later. LiftLayer puts a new
    // card straight at its pose, so it takes this second change to give the spring something to
    // animate from.
    settle_ = env_.scheduler.after(0, [this, id] { settle(id); });
}

void LiftController::settle(const QUuid& liftID) {
    // The stage check keeps a lift that was already burned or sent back from being turned into a
    // held one.
    if (!state_.lift || state_.lift->id != liftID || state_.lift->stage != LiftStage::Touching) {
        return;
    }
    Lift lift = *state_.lift;
    lift.stage = LiftStage::Held;
    setLift(std::move(lift), settleSpring());
}

void LiftController::move(const HoldEvent& event, const photostore::AssetRef& asset, const QRectF& bounds) {
    if (!state_.lift || state_.lift->asset != asset->localIdentifier || !state_.lift->takesInput()) {
        return;
    }
    Lift lift = *state_.lift;
    lift.location = event.location;
    if (QLineF(lift.start, lift.location).length() >= kDragDistance) {
        // Stays set once reached: a finger that went 15 points out and came back to 5 has still
        // dragged, and cancelLift relies on that.
        lift.hasDragged = true;
    }
    const surface::TavrinBottomTarget target{bounds, env_.bottomSafeArea ? env_.bottomSafeArea() : 0};
    bool bottomEngaged = false;
    // While an outgoing transfer is not idle the bottom target is out of play, and the drag is
    // handled as a sideways one.
    if (env_.outgoing.phase() != PhoneOutgoingTransfer::Phase::Idle) {
        lift.bottomPull = 0;
    } else {
        lift.bottomPull = target.pull(lift.location, lift.start);
        bottomEngaged = lift.bottomPull > kBottomEngaged;
    }
    if (bottomEngaged) {
        moveOverBottom(std::move(lift), event, target, bounds);
        return;
    }

    // The finger may have just left the bottom target, so its tracking ends before a side takes
    // over.
    env_.mac.controls().trackBottom(std::nullopt);
    setLift(lift);
    const double dx = lift.location.x() - lift.start.x();
    // With no sideways movement, dx is 0 and the desktop is chosen.
    const bool toPhone = dx > 0;
    auto& route = this->route(toPhone);
    // Clears the side being left before the new one starts tracking.
    updateDragEdge(toPhone);
    const auto controls = route.controls();
    controls.trackHeldFile(lift.location, std::nullopt);
    // Until the finger is 12 points to the side, the surface is told of no position.
    const double pull = controls.track(std::abs(dx) >= kDragDistance ? std::optional<double>(lift.location.x())
                                                                    : std::nullopt);
    // Both conditions must hold: 30 points with a pull of 0.8 is ready, while 20 points with the
    // same pull is not, as it is short of 24.
    const bool ready = std::abs(dx) >= kSendDistance && pull >= kReadyPull;
    const bool released = event.state == GestureState::Ended;
    controls.setFileDropReady(ready && !released);

    // The cube photo alone, pulled toward a side without a pairing, drives the pairing preview
    // instead of the file preview. A companion in the stack or a pull of 0 makes it an ordinary
    // photo again, and the pairing preview is ended below.
    const bool cubeUnpaired = isCube(lift.asset) && lift.stack.empty() && pull > 0 && !route.link->hasPairing();
    if (cubeUnpaired && !released) {
        if (env_.hooks.trackPairingPreview) {
            env_.hooks.trackPairingPreview(toPhone ? preview::PairingCubeSide::Phone : preview::PairingCubeSide::Mac,
                                           pull, heldPose(lift, bounds, toPhone));
        }
        return;
    }
    if (!cubeUnpaired) {
        if (isCube(lift.asset)) {
            endPairingPreview();
        }
        LiftLink& link = *route.link;
        if (pull <= 0) {
            link.clearFilePreview(true);
        } else if (env_.outgoing.phase() == PhoneOutgoingTransfer::Phase::Idle && !link.isTransferring() &&
                   link.canPreviewFiles() && bounds.width() > 0 && bounds.height() > 0) {
            // Read before the lift is tracked, because afterwards the link may already count the
            // preview as this lift's. The picture is then prepared when the preview begins and not
            // again on each move.
            const bool wasOurs = link.previews(lift.id);
            link.trackFilePreview(lift.id, heldPose(lift, bounds, toPhone));
            stack_.track(lift, asset, link);
            if (!wasOurs) {
                images_.preparePreview(asset, lift.image, lift.id, link, std::nullopt);
            }
        }
        // Everything below is for the release. An unpaired cube arrives here without touching the
        // file preview.
        if (!released) {
            return;
        }
    }
    if (ready) {
        sender_->beginSend(asset, lift, bounds, pull, toPhone);
    } else {
        cancelLift(bounds, state_.selectedPhotos.empty());
    }
    // cancelLift ends the holds itself; a send needs it done here.
    endFileHolds();
}

void LiftController::moveOverBottom(Lift lift, const HoldEvent& event, const surface::TavrinBottomTarget& target,
                                    const QRectF& bounds) {
    if (isCube(lift.asset)) {
        endPairingPreview();
    }
    // The bottom target is worked by the desktop's controls, so a lift coming from the phone's
    // side lets go of that side first.
    updateDragEdge(false);
    const auto controls = env_.mac.controls();
    controls.trackHeldFile(lift.location, target);
    setLift(lift);
    // Over the bottom target the lift aims at no side, so the desktop's sideways pull and its file
    // preview are dropped.
    controls.cancel();
    env_.mac.link->clearFilePreview(true);
    controls.trackBottom(lift.bottomPull);
    if (event.state != GestureState::Ended) {
        return;
    }
    // The target engages above 0.06 but burns only from 0.75: a release at a pull of 0.5 sends the
    // cards back.
    if (lift.bottomPull >= kReadyPull) {
        burner_.deletePhotos(lift, target);
    } else {
        cancelLift(bounds, state_.selectedPhotos.empty());
    }
    endFileHolds();
}

// The held photo's feedback stops on both sides: the bottom target's is the desktop side's.
void LiftController::endFileHolds() {
    env_.mac.controls().endFileHold();
    env_.phone.controls().endFileHold();
}

void LiftController::updateDragEdge(bool towardPhone) {
    // move calls this for each sideways event, so staying on the same side must cost nothing and
    // must not cancel the pull in progress.
    if (towardPhone == state_.dragToPhone) {
        return;
    }
    auto& leaving = route(state_.dragToPhone);
    const auto controls = leaving.controls();
    controls.endFileHold();
    controls.cancel();
    leaving.link->clearFilePreview(true);
    state_.dragToPhone = towardPhone;
}

void LiftController::endPairingPreview() {
    if (env_.hooks.trackPairingPreview) {
        env_.hooks.trackPairingPreview(std::nullopt, 0, std::nullopt);
    }
}

void LiftController::addToStack(const photostore::AssetRef& asset, const QImage& image, const QRectF& source) {
    if (!canAddToStack()) {
        return;
    }
    Lift lift = *state_.lift;
    const QString& id = asset->localIdentifier;
    const bool stacked = std::any_of(lift.stack.begin(), lift.stack.end(),
                                     [&id](const StackPhoto& photo) { return photo.asset->localIdentifier == id; });
    // The lead takes one of the kMaxPhotos places, so the companions may fill one fewer. A photo
    // already in the lift is ignored.
    if (id == lift.asset || lift.stack.size() >= Lift::kMaxPhotos - 1 || stacked) {
        return;
    }
    const QUuid photoID = QUuid::createUuid();
    // The photo enters at its own tile and not yet joined. This gives its card a starting pose,
    // from which join flies it into the stack on the next turn.
    lift.stack.push_back({photoID, env_.scheduler.clock().mediaTime(), asset, image, source, false, std::nullopt});
    lift.hasAddedToStack = true;
    setLift(lift);
    joins_.push_back(env_.scheduler.after(0, [this, liftID = lift.id, photoID] { join(liftID, photoID); }));
    if (isCube(lift.asset)) {
        endPairingPreview();
    }
    LiftLink& link = *route(state_.dragToPhone).link;
    // A preview already running gets the new companion now instead of at the next finger movement.
    // If the library no longer has the lead's asset, this update is skipped.
    if (link.previews(lift.id)) {
        if (auto primary = env_.library.asset(lift.asset)) {
            stack_.track(lift, primary, link);
        }
    }
}

void LiftController::join(const QUuid& liftID, const QUuid& photoID) {
    // A companion tapped before the lift settled stays on its tile.
    if (!state_.lift || state_.lift->id != liftID || state_.lift->stage != LiftStage::Held) {
        return;
    }
    Lift lift = *state_.lift;
    const auto photo = std::find_if(lift.stack.begin(), lift.stack.end(),
                                    [&photoID](const StackPhoto& each) { return each.id == photoID; });
    if (photo == lift.stack.end()) {
        return;
    }
    // `photo` points into the local copy, so the change shows once that copy is handed to setLift.
    photo->joined = true;
    setLift(std::move(lift), settleSpring());
}

void LiftController::cancelLift(std::optional<QRectF> bounds, bool returnsToGrid) {
    // A return or departure under way is not started again. Burning and ConfirmingDeletion are let
    // through on purpose, because the burner uses this method to bring its cards back.
    if (!state_.lift || state_.lift->stage == LiftStage::Returning || state_.lift->stage == LiftStage::Departing) {
        return;
    }
    if (isCube(state_.lift->asset)) {
        endPairingPreview();
    }
    // Changed in place without a signal; the setLift in beginReturn copies and publishes it.
    state_.lift->bottomPull = 0;
    endFileHolds();
    env_.mac.controls().trackBottom(std::nullopt);
    auto& current = route(state_.dragToPhone);
    current.controls().cancel();
    current.link->clearFilePreview(true);
    // A lift out of the viewer goes back into it, unless it took more photos or was dragged and
    // nothing is selected: then the viewer closes and the cards fly to the grid.
    const bool dismissingViewer =
        viewerOpen() && (state_.lift->hasAddedToStack || (returnsToGrid && state_.lift->hasDragged));
    std::optional<QRectF> destination;
    if (!viewerOpen() || dismissingViewer) {
        // Without bounds from the caller the window's are used, and without those either the lift
        // returns with no destination.
        const std::optional<QRectF> area = bounds ? bounds : env_.tiles.windowBounds();
        if (area) {
            destination = env_.tiles.frame(state_.lift->asset, *area);
        }
    } else {
        destination = state_.lift->source;
    }
    beginReturn(destination, dismissingViewer);
}

void LiftController::beginReturn(std::optional<QRectF> destination, bool dismissingViewer) {
    if (!state_.lift) {
        return;
    }
    // A closing viewer sets the pace: at a speed of 2 the 0.3 second flight takes 0.15 seconds.
    const double speed = dismissingViewer && viewer_ ? viewer_->closingSpeed() : 1.0;
    const bool viewerWasOpen = viewerOpen();
    if (viewerWasOpen) {
        // The chrome comes back with a closing viewer and stays hidden over one that stays.
        viewer_->setChrome(dismissingViewer ? 1 : 0, 0.26 / speed);
    }
    Lift lift = *state_.lift;
    // Companions look up their tiles only when the cards fly to the grid. Over a viewer that stays
    // open their destinations are left as they were.
    if (!viewerWasOpen || dismissingViewer) {
        const auto window = env_.tiles.windowBounds();
        for (auto& photo : lift.stack) {
            photo.destination = window ? env_.tiles.frame(photo.asset->localIdentifier, *window) : std::nullopt;
        }
    }
    lift.destination = destination;
    lift.stage = LiftStage::Returning;
    const double flight = (reduceMotion() ? 0.16 : 0.3) / speed;
    const QUuid id = lift.id;
    setLift(std::move(lift), Animation::easeInOut(flight));
    if (dismissingViewer) {
        viewer_->beginDismissing();
    }
    // The return ends in two steps: the flight, then a short fade with `landed` set, after which
    // the lift is removed. At normal speed without reduced motion that is 0.3 + 0.12 = 0.42
    // seconds. A closing viewer is cleared only after the fade, so it does not vanish under the
    // card.
    landing_ = env_.scheduler.after(flight, [this, id, dismissingViewer] {
        if (!state_.lift || state_.lift->id != id) {
            return;
        }
        constexpr double kLanding = 0.12;
        Lift landed = *state_.lift;
        landed.landed = true;
        setLift(std::move(landed), Animation::easeOut(kLanding));
        landing_ = env_.scheduler.after(kLanding, [this, id, dismissingViewer] {
            if (state_.lift && state_.lift->id == id) {
                setLift(std::nullopt);
                if (dismissingViewer && viewer_) {
                    viewer_->clear();
                }
            }
        });
    });
}

void LiftController::flyHome(Lift lift) {
    if (state_.lift || !lift.dismissalFlight) {
        return;
    }
    const auto& flight = *lift.dismissalFlight;
    // The flight may have begun earlier: one of 0.3 seconds that started 0.1 seconds ago leaves
    // 0.2 to wait, and one already over leaves 0. This is worked out before the move below, since
    // `flight` refers into `lift`.
    const double remaining = std::max(flight.startedAt + flight.duration - env_.scheduler.clock().mediaTime(), 0.0);
    const QUuid id = lift.id;
    setLift(std::move(lift));
    landing_ = env_.scheduler.after(remaining, [this, id] {
        if (state_.lift && state_.lift->id == id) {
            setLift(std::nullopt);
            if (viewer_) {
                viewer_->clear();
            }
        }
    });
}

void LiftController::discardLift() {
    if (!state_.lift) {
        return;
    }
    // flyHome starts no tracking, hold or preview, so a dismissal flight has nothing to undo here.
    if (!state_.lift->dismissalFlight) {
        if (isCube(state_.lift->asset)) {
            endPairingPreview();
        }
        env_.mac.controls().trackBottom(std::nullopt);
        auto& aimed = route(state_.dragToPhone);
        aimed.controls().cancel();
        aimed.link->clearFilePreview(true);
        endFileHolds();
    }
    // The landing that would have closed a closing viewer never comes: it closes now.
    landing_.cancel();
    // Read before setLift, whose signal runs listeners that could change the viewer.
    const bool closesViewer = viewerOpen() && viewer_->isDismissing();
    setLift(std::nullopt);
    if (closesViewer) {
        viewer_->clear();
    } else if (viewerOpen()) {
        // The chrome the lift brought back hides again over the viewer that stays.
        viewer_->setChrome(0, 0);
    }
}

void LiftController::send(const photostore::AssetRef& asset) { sender_->send(asset); }

void LiftController::revealReleasedTiles(const std::set<QUuid>& ids) {
    bool removed = false;
    for (const auto& id : ids) {
        // The erase stands on the left so that it runs for each id; with `removed` first, the loop
        // would stop erasing after its first hit.
        removed = state_.releasedTiles.erase(id) > 0 || removed;
    }
    if (removed) {
        publish(Animation::easeOut(0.18));
    }
}

void LiftController::setReturningIDs(std::set<QUuid> ids) {
    // An unchanged set emits nothing, which spares the listeners a pointless update.
    if (ids != state_.returningIDs) {
        state_.returningIDs = std::move(ids);
        publish(std::nullopt);
    }
}

void LiftController::dismissDeletionIssue() {
    if (state_.deletionIssue) {
        state_.deletionIssue.reset();
        publish(std::nullopt);
    }
}

// Reached from the cubeReturn_ timeline and open to outside callers too, so a second call finds
// nothing and stays silent.
void LiftController::finishPairingCubeReturn() {
    if (state_.pairingCubeReturn) {
        state_.pairingCubeReturn.reset();
        publish(std::nullopt);
    }
}

} // namespace tavrin::lift
