/*
 * Runs the clipboard board: it follows one card from touch to landing, loads pastes and answers
 * what is to be drawn. Touches create a Finger and move it from Held to Loading or Waiting, then
 * to Returning, Confirmed or Discarding, after which clearFinger() removes it. The link's exchange
 * owns the drag, the offers and the phone card; its signals arrive in follow(), which settles the
 * finger against them. A paste runs as a detached, cancellable load that ends in stage().
 * `changed` tells the view to read the board again.
 */
#include "ClipboardBoard.h"

#include "link/clipboard/ClipboardContents.h"
#include "outgoing/PhoneOutgoingTransfer.h"
#include "platform/runtime/SerialExecutor.h"
#include "surface/SurfaceGeometry.h"

#include <algorithm>

namespace tavrin::clipboardtab {
namespace {

using animation::Animation;
using gestures::GestureState;
using link::ClipboardDirection;

bool above(double pull) {
    return surface::isEngagedWide(pull);
}

// Eases in and out between 0 and 1: a quarter of the way gives about 0.16, half gives 0.5. Values
// outside the range are clamped, so a grip that is long over stays at 1.
double smoothstep(double t) {
    const double u = std::clamp(t, 0.0, 1.0);
    return u * u * (3 - 2 * u);
}

// How far a card centred at x is pulled into the side tavrin.
double sidePull(double x, double boardWidth) {
    // The pull is 1 at x = 14 or further left and falls to 0 over the distance `d`. On a board 390
    // wide `d` is 204, so a card centred at x = 116 has a pull of 0.5. The check on `d` keeps a
    // very narrow board from dividing by zero or a negative number.
    double g = x - 14;
    const double d = std::min(0.58 * boardWidth, 218.0) - 14;
    if (d >= 1) {
        g /= d;
    }
    return 1 - std::clamp(g, 0.0, 1.0);
}

// How far a desktop card moved dx to the right is pulled out of it.
double outPull(double dx, double boardWidth) {
    // On a board 390 wide the full pull takes about 129 points; below about 364 the minimum of 120
    // applies. A move to the left gives 0.
    return std::clamp(dx / std::max(0.33 * boardWidth, 120.0), 0.0, 1.0);
}

double clampedY(double y, double boardHeight) {
    // The lower bound is applied first, so on a board shorter than two margins the bottom limit
    // wins.
    return std::min(std::max(y, ClipboardBoard::kBoardMargin), boardHeight - ClipboardBoard::kBoardMargin);
}

} // namespace

ClipboardBoard::ClipboardBoard(Parts parts)
    : parts_(std::move(parts)),
      pictures_(std::make_unique<CardPictures>(parts_.worker, [this] { Q_EMIT changed(); })),
      artworkStartedAt_(parts_.scheduler.clock().mediaTime()), drawnX_(parts_.scheduler), drawnY_(parts_.scheduler),
      lift_(parts_.scheduler), revealProgress_(parts_.scheduler) {
    link::ClipboardExchange& exchange = clipboard();
    // Taken before the signals are connected, so that follow() sees a later change of the tab and
    // not the starting value.
    lastTabVisible_ = exchange.tabVisible();
    for (const auto signal : {&link::ClipboardExchange::dragChanged, &link::ClipboardExchange::activityChanged,
                              &link::ClipboardExchange::noticeChanged, &link::ClipboardExchange::phoneCardChanged,
                              &link::ClipboardExchange::macOfferChanged, &link::ClipboardExchange::tabVisibleChanged}) {
        // The exchange's signals share one handler that compares the state with what it saw last,
        // so it does not matter which of them arrives first. `following_` is the context object,
        // and the connections end with it.
        connect(&exchange, signal, &following_, [this] { follow(); });
    }
    connect(&parts_.link, &BoardLink::changed, &following_, [this] { Q_EMIT changed(); });
    connect(&parts_.outgoing, &outgoing::PhoneOutgoingTransfer::phaseChanged, &following_,
            [this] { Q_EMIT changed(); });
}

ClipboardBoard::~ClipboardBoard() {
    // The load is detached and outlives the board. Its token tells it to stop before it touches
    // any member.
    if (loading_) {
        loading_->cancel();
    }
}

double ClipboardBoard::now() const {
    return parts_.scheduler.clock().mediaTime();
}

// Not paired and not about to be: only then does a drag into the edge ask for pairing setup.
bool ClipboardBoard::hasNoPairing() const {
    return !parts_.link.receivesTrustedFilesOnly() && !parts_.link.hasPairing() && !parts_.link.completingPairing();
}

bool ClipboardBoard::queueIdle() const {
    return parts_.outgoing.phase() == outgoing::PhoneOutgoingTransfer::Phase::Idle;
}

ClipboardCard ClipboardBoard::cardOf(const link::ClipboardPreview& preview, const link::PhoneClipboardCard* phone) const {
    // Before the first stage arrives the card is measured against a default one.
    return ClipboardCard::make(preview, stage_.value_or(BoardStage{}), phone, *pictures_);
}

// Inputs.

void ClipboardBoard::setStage(const BoardStage& stage) {
    if (stage_ != stage) {
        stage_ = stage;
        Q_EMIT changed();
    }
}

void ClipboardBoard::setReduceMotion(bool reduceMotion) {
    if (reduceMotion_ != reduceMotion) {
        reduceMotion_ = reduceMotion;
        Q_EMIT changed();
    }
}

void ClipboardBoard::setScenePhase(surface::ScenePhase phase) {
    if (scenePhase_ == phase) {
        return;
    }
    scenePhase_ = phase;
    // A touch may not be finished once the scene is no longer active, so a held card goes home and
    // its link drag is given up. A parked card stays. A running load survives an inactive scene
    // and ends only in the background.
    if (phase != surface::ScenePhase::active) {
        if (finger_ && finger_->phase == DragPhase::Held) {
            returnCard();
        }
        abortUnreleasedLinkDrag();
    }
    if (phase == surface::ScenePhase::background) {
        cancelClipboardLoading();
    }
    Q_EMIT changed();
}

void ClipboardBoard::appear() {
    if (onScreen_) {
        return;
    }
    onScreen_ = true;
    // Offers are asked for at once and then at each interval, for as long as the board is on
    // screen.
    clipboard().refreshClipboardOffers();
    refresh_ = parts_.scheduler.every(kRefreshInterval, [this] { clipboard().refreshClipboardOffers(); });
    reconcileDrag();
    // follow() schedules no confirmation while the board is off screen, so one that became due in
    // the meantime is picked up here.
    scheduleConfirmation();
    Q_EMIT changed();
}

void ClipboardBoard::disappear() {
    if (!onScreen_) {
        return;
    }
    onScreen_ = false;
    refresh_.cancel();
    confirmation_.cancel();
    // Without this reset the next appear() would find the same key and not start the cancelled
    // timer again.
    confirmationKey_.reset();
    leaveBoard();
    Q_EMIT changed();
}

// The link's published clipboard state moved on.
void ClipboardBoard::follow() {
    link::ClipboardExchange& exchange = clipboard();
    const bool tabVisible = exchange.tabVisible();
    if (lastTabVisible_ != tabVisible) {
        lastTabVisible_ = tabVisible;
        if (!tabVisible) {
            leaveBoard();
        }
    }
    // A change of the drag and a change of the activity are watched separately, because a parked
    // card is settled only when both are gone, and either may go last.
    const std::optional<QUuid> dragID = exchange.drag() ? std::optional(exchange.drag()->id) : std::nullopt;
    if (lastDragID_ != dragID) {
        lastDragID_ = dragID;
        reconcileDrag();
    }
    if (lastActivity_ != exchange.activity()) {
        lastActivity_ = exchange.activity();
        reconcileDrag();
    }
    if (onScreen_) {
        scheduleConfirmation();
    }
    Q_EMIT changed();
}

// Touches.

void ClipboardBoard::touch(CardSource source, GestureState state, QPointF translation, QPointF location) {
    if (!stage_) {
        return;
    }
    const BoardStage stage = *stage_;
    const bool held = finger_ && finger_->phase == DragPhase::Held;
    // Only a held card reacts to a broken gesture; a parked one has been let go already and waits
    // for the link.
    if (state == GestureState::Cancelled || state == GestureState::Failed) {
        if (held) {
            returnCard();
            abortUnreleasedLinkDrag();
        }
        return;
    }
    if (state != GestureState::Began && state != GestureState::Changed && state != GestureState::Ended) {
        return;
    }
    // A gesture can outlive its card, for example when the card was sent home under the finger.
    // Its later moves and its end are dropped, so only a new touch can pick up a card.
    if (state != GestureState::Began && !held) {
        return;
    }
    // Remembered so that the feedback comes only when this touch created the finger, not when it
    // met one that was there before.
    const bool existed = finger_.has_value();
    switch (source) {
    case CardSource::Phone:
    case CardSource::Mac: {
        const Direction direction = source == CardSource::Phone ? Direction::ToMac : Direction::ToPhone;
        track(direction, translation, location, stage);
        if (state == GestureState::Ended) {
            endDrag(direction, location, stage);
        }
        break;
    }
    case CardSource::Placeholder:
        trackPlaceholder(translation, location, stage);
        if (state == GestureState::Ended) {
            releasePlaceholder(translation, stage);
        }
        break;
    }
    if (state == GestureState::Began && !existed && finger_ && finger_->phase == DragPhase::Held) {
        controls().liftFeedback();
    }
    Q_EMIT changed();
}

void ClipboardBoard::trackPlaceholder(QPointF movement, std::optional<QPointF> location, const BoardStage& stage) {
    const link::ClipboardExchange& exchange = clipboard();
    // The empty card does not move while a load, an outgoing transfer or a link drag is under way,
    // nor while the finger holds a real card.
    if (loading_ || !queueIdle() || parts_.link.isTransferring() || exchange.activity() || exchange.drag() ||
        (finger_ && finger_->source)) {
        return;
    }
    if (!finger_) {
        const double time = now();
        fingerIDChanged(Finger{QUuid::createUuid(), time, time, Direction::ToMac, stage.centre(), 0, std::nullopt,
                               stage.centre()});
    }
    if (finger_->phase != DragPhase::Held) {
        return;
    }
    // The empty card starts at the centre. On a board 390 wide a move of 79 to the left puts it at
    // x = 116, a pull of 0.5.
    finger_->center = {movement.x() + stage.boardWidth() / 2,
                       clampedY(movement.y() + stage.boardHeight() / 2, stage.boardHeight())};
    finger_->pull = movement.x() < 0 ? sidePull(finger_->center.x(), stage.boardWidth()) : 0;
    finger_->touchLocation = location;
    // The control gets at least 0.18 as soon as the card moves left, so it responds to a short
    // move. The finger keeps the true pull, and the drop is judged by that.
    controls().trackClipboardPlaceholder(movement.x() < 0 ? std::optional(std::max(finger_->pull, 0.18)) : std::nullopt);
}

void ClipboardBoard::releasePlaceholder(QPointF movement, const BoardStage& stage) {
    if (!finger_ || finger_->source || finger_->phase != DragPhase::Held) {
        return;
    }
    controls().trackClipboardPlaceholder(std::nullopt);
    if (finger_->pull < kDropPull) {
        returnCard();
        return;
    }
    // A full drag without pairing leads to setup and the card goes back; nothing is pasted.
    if (hasNoPairing()) {
        parts_.link.requestSetup();
        returnCard();
        return;
    }
    finger_->parkedCenter = parkedCenter(*finger_, stage);
    // Loading has to be set before the paste starts: it is how track() later knows the empty card
    // to replace, and how cancelClipboardLoading() knows the card to send back.
    finger_->phase = DragPhase::Loading;
    pastePlaceholder(std::pair(movement, stage));
}

void ClipboardBoard::track(Direction direction, QPointF movement, std::optional<QPointF> location,
                           const BoardStage& stage) {
    // A dropped empty card is swapped for the pasted one as soon as that is staged. If the swap is
    // refused, the empty card goes home instead of staying parked.
    const bool replacesPlaceholder = finger_ && !finger_->source && finger_->phase == DragPhase::Loading;
    if ((!finger_ || replacesPlaceholder) && !startFinger(direction, location, stage)) {
        if (replacesPlaceholder) {
            returnCard();
        }
        return;
    }
    moveFinger(direction, movement, location, stage);
}

// Creates the finger for a real card, or returns false and leaves the finger as it was. A desktop
// card opens the link's drag at once, since its preview comes from that drag. A phone card starts
// without one; moveFinger() opens it when the pull is large enough.
bool ClipboardBoard::startFinger(Direction direction, std::optional<QPointF> location, const BoardStage& stage) {
    link::ClipboardExchange& exchange = clipboard();
    if (loading_ || !queueIdle() || parts_.link.isTransferring() || exchange.activity() || exchange.drag()) {
        return false;
    }
    const double time = now();
    Finger finger{QUuid::createUuid(), time, time, direction};
    if (direction == Direction::ToPhone) {
        if (!exchange.beginClipboardDrag(Direction::ToPhone) || !exchange.drag()) {
            return false;
        }
        finger.source = cardOf(exchange.drag()->preview, nullptr);
        finger.origin = stage.position(finger.source->size, finger.source->hasPicture(), true);
        finger.transferID = exchange.drag()->id;
    } else {
        const auto& phoneCard = exchange.phoneCard();
        if (!phoneCard) {
            return false;
        }
        finger.source = cardOf(phoneCard->preview, &*phoneCard);
        finger.origin = stage.position(finger.source->size, finger.source->hasPicture(), false);
        finger.phoneCardID = phoneCard->id;
        finger.touchStart = location;
        // A local card can be moved but opens no link drag. A paired link that is merely
        // disconnected does not make it local.
        finger.localOnly = !parts_.link.hasPairing() || (parts_.link.isConnected() && !parts_.link.supportsClipboardDrag());
    }
    finger.center = finger.origin;
    // Kept so that shownPhoneCard() goes on showing the old card under an incoming one, even after
    // the exchange has replaced it.
    displacedCard_ = exchange.phoneCard();
    if (finger_) {
        // The pasted card takes over from the empty card parked in the tavrin: no second lift.
        finger.boardFrozenAt = finger_->boardFrozenAt;
        finger.parkedCenter = finger_->parkedCenter;
        finger_ = std::move(finger);
        // Set by hand because fingerIDChanged() is passed over here. With the old id the new card
        // would not count as lifted, and its parked place would be ignored.
        liftedID_ = finger_->id;
        return true;
    }
    fingerIDChanged(std::move(finger));
    return true;
}

// Applies one movement to a held card: first the bottom target, then the side pull, and last a
// sample to the link. Movement counts from the card's origin, not from the previous call.
void ClipboardBoard::moveFinger(Direction direction, QPointF movement, std::optional<QPointF> location,
                                const BoardStage& stage) {
    if (!finger_ || finger_->direction != direction || finger_->phase != DragPhase::Held || !finger_->source) {
        return;
    }
    link::ClipboardExchange& exchange = clipboard();
    Finger& finger = *finger_;
    const double previousBottomPull = finger.bottomPull;
    finger.center = {movement.x() + finger.origin.x(),
                     clampedY(movement.y() + finger.origin.y(), stage.boardHeight())};
    finger.touchLocation = location;
    // Only phone cards carry a touch start, so only they can reach the bottom target.
    if (finger.touchStart && location) {
        finger.bottomPull = surface::TavrinBottomTarget{stage.bounds, stage.safeArea.bottom()}.pull(*location,
                                                                                                    *finger.touchStart);
    }
    if (above(finger.bottomPull)) {
        // The id is taken off the finger before the drag is aborted. Otherwise reconcileDrag()
        // would see the finger's own drag disappear and send home a card that is still held. With
        // the id empty, pulling to the side again can open a new drag.
        const auto remembered = std::exchange(finger.transferID, std::nullopt);
        finger.pull = 0;
        if (remembered && exchange.drag() && exchange.drag()->id == *remembered) {
            abortUnreleasedLinkDrag();
        }
        controls().trackClipboardPlaceholder(std::nullopt);
        controls().trackBottom(finger_->bottomPull);
        return;
    }
    // The card has just left the bottom target, so its control is released once, on the way out.
    if (above(previousBottomPull)) {
        controls().trackBottom(std::nullopt);
    }
    if (direction == Direction::ToMac) {
        finger.pull = movement.x() < 0 ? sidePull(finger.center.x(), stage.boardWidth()) : 0;
        const auto& phoneCard = exchange.phoneCard();
        // The phone card may have been replaced since the touch began, so its id is compared
        // before the link is asked to start. A refusal leaves the id empty, and the next move
        // tries again.
        if (!finger.transferID && above(finger.pull) && !finger.localOnly && phoneCard &&
            finger.phoneCardID == phoneCard->id && exchange.beginClipboardDrag(Direction::ToMac) && exchange.drag()) {
            finger_->transferID = exchange.drag()->id;
        }
    } else {
        finger.pull = outPull(movement.x(), stage.boardWidth());
    }
    if (finger_->localOnly) {
        controls().trackClipboardPlaceholder(finger_->pull > 0 ? std::optional(finger_->pull) : std::nullopt);
        return;
    }
    // Samples go out only while the link's current drag is the one this finger opened.
    if (finger_->transferID && exchange.drag() && exchange.drag()->id == *finger_->transferID) {
        exchange.moveClipboardDrag(finger_->pull, poseFor(*finger_, stage));
    }
}

link::TavrinFilePreview::Pose ClipboardBoard::poseFor(const Finger& finger, const BoardStage& stage) const {
    const double w = finger.source ? finger.source->size.width() : 0;
    const double h = finger.source ? finger.source->size.height() : 0;
    const bool picture = finger.source && finger.source->hasPicture();
    const double height = stage.boardHeight();
    // Mirrored so that `fraction` grows as the card crosses the left edge. For a width of 200, a
    // centre at x = 100 gives 0, at 0 gives 0.5 and at -100 gives 1. For a desktop card the same
    // sum grows as the card comes onto the board.
    const double x = finger.direction == Direction::ToMac ? -finger.center.x() : finger.center.x();
    link::TavrinFilePreview::Pose pose;
    pose.y = std::clamp(height >= 1 ? finger.center.y() / height : finger.center.y(), 0.0, 1.0);
    // An empty size cannot be divided by: the fraction then falls back to 0.5 and the aspect to 1.
    pose.fraction = std::clamp(w > 0 && h > 0 ? x / w + 0.5 : 0.5, -8.0, 4.0);
    pose.width = std::clamp(picture ? w : 112.0, 1.0, 1024.0);
    pose.aspect = std::clamp(w > 0 && h > 0 ? w / h : 1.0, 0.25, 8.0);
    pose.angle = picture && !reduceMotion_ ? -8 : 0;
    return pose;
}

QPointF ClipboardBoard::parkedCenter(const Finger& finger, const BoardStage& stage) const {
    if (finger.parkedCenter) {
        return *finger.parkedCenter;
    }
    if (!finger.touchLocation) {
        return finger.center;
    }
    // The same blend of card and touch that fingerCardCenter() draws, so the card parks where it
    // was seen at release. The touch is in global coordinates, hence the subtraction of the
    // board's corner.
    const double k = reduceMotion_ ? 1 : smoothstep((now() - finger.startedAt) / kGripDuration);
    return finger.center + (*finger.touchLocation - stage.bounds.topLeft() - finger.center) * k;
}

// Decides what letting go means. The bottom target comes first, then a local card, then a lost
// link drag and last the drop itself. Each way out but the last sends the card home or discards
// it.
void ClipboardBoard::endDrag(Direction direction, std::optional<QPointF> location, const BoardStage& stage) {
    if (!finger_ || finger_->direction != direction || finger_->phase != DragPhase::Held) {
        return;
    }
    link::ClipboardExchange& exchange = clipboard();
    if (above(finger_->bottomPull)) {
        const auto& phoneCard = exchange.phoneCard();
        // The card is cleared only if the exchange still holds the one that was picked up; a newer
        // card must not go in its place.
        if (exchange.tabVisible() && scenePhase_ == surface::ScenePhase::active && finger_->bottomPull >= kDropPull &&
            finger_->phoneCardID && direction == Direction::ToMac && phoneCard && phoneCard->id == *finger_->phoneCardID) {
            discardCard(*finger_->phoneCardID, location.value_or(finger_->center + stage.bounds.topLeft()), stage);
        } else {
            returnCard();
        }
        return;
    }
    if (finger_->localOnly) {
        if (finger_->pull >= kDropPull && hasNoPairing()) {
            parts_.link.requestSetup();
        }
        returnCard();
        return;
    }
    if (!finger_->transferID || !exchange.drag() || exchange.drag()->id != *finger_->transferID) {
        returnCard();
        return;
    }
    // The drop is tried only when the pull is large enough, because the call stands after the ||.
    // When either test fails, the link's open drag is given up as well.
    if (finger_->pull < kDropPull || !exchange.dropClipboardDrag()) {
        returnCard();
        abortUnreleasedLinkDrag();
        return;
    }
    // The exchange's signals lead back into this board, so the finger is looked at again after the
    // drop before it is used.
    if (!finger_) {
        return;
    }
    const QPointF released = finger_->center + stage.bounds.topLeft();
    finger_->parkedCenter = parkedCenter(*finger_, stage);
    finger_->phase = DragPhase::Waiting;
    parkedPull_ = {};
    controls().clipboardRelease(released);
}

// Carries out a whole drag in one call for a user who does not touch the card: it opens the link's
// drag, builds a finger at full pull, sends one sample and releases it through endDrag(), so both
// routes share the same checks.
void ClipboardBoard::accessibleDrop(Direction direction) {
    if (hasNoPairing()) {
        parts_.link.requestSetup();
        return;
    }
    link::ClipboardExchange& exchange = clipboard();
    if (!stage_ || finger_ || loading_ || !queueIdle() || !exchange.beginClipboardDrag(direction) || !exchange.drag()) {
        return;
    }
    const BoardStage stage = *stage_;
    displacedCard_ = exchange.phoneCard();
    const bool toMac = direction == Direction::ToMac;
    const ClipboardCard card = cardOf(exchange.drag()->preview, toMac && displacedCard_ ? &*displacedCard_ : nullptr);
    const double time = now();
    Finger finger{QUuid::createUuid(), time, time, direction};
    // No touch location is set, so the card parks exactly at this centre.
    finger.center = toMac ? QPointF(0, stage.boardHeight() / 2) : QPointF(0.3 * stage.width(), stage.boardHeight() / 2);
    finger.pull = 1;
    finger.source = card;
    finger.origin = stage.position(card.size, card.hasPicture(), !toMac);
    finger.transferID = exchange.drag()->id;
    fingerIDChanged(std::move(finger));
    exchange.moveClipboardDrag(1, poseFor(*finger_, stage));
    endDrag(direction, std::nullopt, stage);
    Q_EMIT changed();
}

void ClipboardBoard::discardCard(const QUuid& cardID, QPointF point, const BoardStage& stage) {
    // The drawn place has to be read before the phase and centre change, because
    // fingerCardCenter() depends on both.
    const QPointF visual = fingerCardCenter(now());
    finger_->phase = DragPhase::Discarding;
    finger_->center = {stage.boardWidth() / 2, stage.boardHeight() + 14};
    moveDrawnCard(visual, reduceMotion_ ? std::nullopt : std::optional(Animation::easeIn(0.22)));
    const QUuid id = finger_->id;
    // The finger may be another one by the time this runs, so its id is compared first. No timer
    // ends the Discarding phase; this callback clears the finger.
    controls().releaseBottom(point, false, [this, id, cardID](bool completed) {
        if (!finger_ || finger_->id != id) {
            return;
        }
        // The clearing stands before the motion test, so it happens with reduced motion too, and
        // only the reveal is left out. The empty layer is the target, and nothing retires beneath
        // it.
        if (completed && clipboard().clearPhoneClipboard(cardID) && !reduceMotion_) {
            startReveal(PasteReveal{PhoneLayerID{}, std::nullopt});
        }
        clearFinger();
        Q_EMIT changed();
    });
}

// Starts the way home from Held, Loading or Waiting and does nothing in other phases, so it can be
// called twice without harm. The link's drag is not touched here; callers abort it where needed.
void ClipboardBoard::returnCard() {
    if (!finger_ || (finger_->phase != DragPhase::Held && finger_->phase != DragPhase::Loading &&
                     finger_->phase != DragPhase::Waiting)) {
        return;
    }
    if (!finger_->source || finger_->localOnly) {
        controls().trackClipboardPlaceholder(std::nullopt);
    }
    // Must come before the pull is set to 0 below, or the bottom control would not be released.
    if (above(finger_->bottomPull)) {
        controls().trackBottom(std::nullopt);
    }
    const QPointF visual = fingerCardCenter(now());
    finger_->phase = DragPhase::Returning;
    finger_->bottomPull = 0;
    if (!reduceMotion_) {
        finger_->center = finger_->origin;
    }
    moveDrawnCard(visual, Animation::easeInOut(motionDuration()));
    endMotionAfter(motionDuration(), finger_->id);
}

// Lands a parked card. A desktop card goes to the place of the phone card that now stands in the
// exchange. A phone card turns into the desktop's offer if there is one and otherwise leaves to
// the left.
void ClipboardBoard::confirmDrop(const BoardStage& stage) {
    if (!finger_ || finger_->phase != DragPhase::Waiting) {
        return;
    }
    link::ClipboardExchange& exchange = clipboard();
    std::optional<ClipboardCard> landing;
    if (finger_->direction == Direction::ToMac && !reduceMotion_ && exchange.macOffer()) {
        landing = cardOf(exchange.macOffer()->preview, nullptr);
    }
    const QPointF visual = fingerCardCenter(now());
    finger_->phase = DragPhase::Confirmed;
    if (finger_->direction == Direction::ToPhone && finger_->source) {
        ClipboardCard target = *finger_->source;
        if (const auto& phoneCard = exchange.phoneCard()) {
            if (ClipboardCard staged = cardOf(phoneCard->preview, &*phoneCard); staged.hasPicture()) {
                target = staged;
            }
        }
        finger_->center = stage.position(target.size, target.hasPicture(), false);
    } else if (landing) {
        finger_->macLanding = landing;
        finger_->center = stage.position(landing->size, landing->hasPicture(), true);
    } else if (!reduceMotion_) {
        // With a width of 200 the centre ends at x = -200 and the right edge at -100, so the whole
        // card is off the board.
        finger_->center.setX(finger_->source ? -finger_->source->size.width() : -stage.width());
    }
    moveDrawnCard(visual, Animation::easeInOut(motionDuration()));
    endMotionAfter(motionDuration(), finger_->id);
}

// Callers pass the place drawn before they changed the phase and centre. The values jump there and
// then run to the new rest, so the card does not skip. Without an animation they jump straight to
// the end.
void ClipboardBoard::moveDrawnCard(QPointF visual, const std::optional<Animation>& animation) {
    const QPointF rest = fingerCardCenter(now());
    drawnX_.set(visual.x(), std::nullopt);
    drawnY_.set(visual.y(), std::nullopt);
    drawnX_.set(rest.x(), animation);
    drawnY_.set(rest.y(), animation);
}

void ClipboardBoard::endMotionAfter(double seconds, const QUuid& id) {
    // The id ties the timer to its finger, so a late one cannot clear a newer card.
    motionEnd_ = parts_.scheduler.after(seconds, [this, id] { finishCardMotion(id); });
}

void ClipboardBoard::finishCardMotion(const QUuid& id) {
    if (finger_ && finger_->id == id) {
        clearFinger();
        Q_EMIT changed();
    }
}

void ClipboardBoard::clearFinger() {
    if (!finger_) {
        return;
    }
    if (!finger_->source || finger_->localOnly) {
        controls().trackClipboardPlaceholder(std::nullopt);
    }
    // A discarded card has already handed the bottom control to releaseBottom(), so it is not
    // released a second time.
    if (above(finger_->bottomPull) && finger_->phase != DragPhase::Discarding) {
        controls().trackBottom(std::nullopt);
    }
    // The time the resting cards stood still is added to the pause. Frozen at 15 and cleared at
    // 18, they start 3 later, so the float is as far at 18 as it was at 15. This needs the finger,
    // so it comes before the finger is dropped.
    boardPauseDuration_ += std::max(now() - finger_->boardFrozenAt, 0.0);
    displacedCard_.reset();
    motionEnd_.cancel();
    fingerIDChanged(std::nullopt);
}

// Acts when the link's drag is gone but the finger still names it. A held card has lost its drag
// and goes home. A parked one waits until the activity has ended too; a success notice then
// confirms it, and anything else sends it back.
void ClipboardBoard::reconcileDrag() {
    const link::ClipboardExchange& exchange = clipboard();
    if (!finger_ || !finger_->transferID || exchange.drag()) {
        return;
    }
    if (finger_->phase == DragPhase::Held) {
        returnCard();
    } else if (finger_->phase == DragPhase::Waiting && !exchange.activity()) {
        if (exchange.notice() && exchange.notice()->success && stage_) {
            confirmDrop(*stage_);
        } else {
            returnCard();
        }
    }
}

// The board is left (the tab hidden, the view gone): a parked card stays for the link to settle; any
// other card goes at once, and the link's drag it held goes with it, or the link would refuse every new
// drag and keep re-sending its last sample.
void ClipboardBoard::leaveBoard() {
    cancelClipboardLoading();
    pasteReveal_.reset();
    if (finger_ && finger_->phase == DragPhase::Waiting) {
        return;
    }
    abortUnreleasedLinkDrag();
    clearFinger();
}

void ClipboardBoard::abortUnreleasedLinkDrag() {
    link::ClipboardExchange& exchange = clipboard();
    // A drag that has been released is left to the link, since its card is parked and waits for
    // the outcome.
    if (exchange.drag() && !exchange.drag()->releasedAt) {
        exchange.abortClipboardGesture(exchange.drag()->id, true);
    }
}

bool ClipboardBoard::canCancelPendingTransfer() const {
    const auto& activity = clipboard().activity();
    return activity == link::ClipboardActivity::Waiting || activity == link::ClipboardActivity::CopyingFromMac;
}

void ClipboardBoard::cancelPendingTransfer() {
    if (!canCancelPendingTransfer()) {
        return;
    }
    clipboard().cancelClipboardRequest();
    // The phase is read after the request is cancelled, because the exchange's signals may already
    // have sent the card home.
    if (finger_ && finger_->phase == DragPhase::Waiting) {
        returnCard();
    }
    Q_EMIT changed();
}

// Pastes.

void ClipboardBoard::paste() {
    // Read before the items, so that a pasteboard changed in between is recorded with the older
    // count and not with one newer than its contents.
    const std::int64_t changeCount = parts_.pasteboard.changeCount();
    if (finger_) {
        return;
    }
    ItemProviders providers = parts_.pasteboard.itemProviders();
    // A new paste replaces one that is still loading, while the empty card refuses to start a
    // second load.
    cancelLoadTask();
    abortUnreleasedLinkDrag();
    startLoad(std::move(providers), changeCount, std::nullopt);
    Q_EMIT changed();
}

void ClipboardBoard::tapPlaceholder() {
    pastePlaceholder(std::nullopt);
    Q_EMIT changed();
}

void ClipboardBoard::pastePlaceholder(std::optional<std::pair<QPointF, BoardStage>> drop) {
    const link::ClipboardExchange& exchange = clipboard();
    // A tap needs a board without a finger. A drop comes with the finger of the empty card, so
    // that test is skipped for it.
    if ((!drop && finger_) || loading_ || exchange.phoneCard() || exchange.drag()) {
        return;
    }
    const std::int64_t changeCount = parts_.pasteboard.changeCount();
    ItemProviders providers = parts_.pasteboard.itemProviders();
    // An empty pasteboard changes nothing; one that holds something is loaded as a paste is.
    if (providers.empty()) {
        if (drop) {
            returnCard();
        }
        return;
    }
    if (!drop && finger_) {
        return;
    }
    cancelLoadTask();
    abortUnreleasedLinkDrag();
    startLoad(std::move(providers), changeCount, std::move(drop));
}

void ClipboardBoard::startLoad(ItemProviders providers, std::int64_t changeCount,
                               std::optional<std::pair<QPointF, BoardStage>> drop) {
    loading_ = std::make_shared<CancellationSource>();
    showsLoadingIndicator_ = false;
    const std::weak_ptr<CancellationSource> load = loading_;
    loadingIndicator_ = parts_.scheduler.after(kLoadingIndicatorDelay, [this, load] {
        // Both tests are needed: once this load is gone lock() gives null, which would equal an
        // empty `loading_` and show the indicator with nothing loading.
        if (!load.expired() && loading_ == load.lock()) {
            showsLoadingIndicator_ = true;
            Q_EMIT changed();
        }
    });
    detach(loadClipboard(std::move(providers), changeCount, std::move(drop), loading_->token()));
}

// The parameters are taken by value because the detached coroutine outlives its caller. After each
// step the token is checked before any member is used.
Task<> ClipboardBoard::loadClipboard(ItemProviders providers, std::int64_t changeCount,
                                     std::optional<std::pair<QPointF, BoardStage>> drop, CancellationToken token) {
    const PastedItems pasted = loadPastedItems(providers, token);
    if (token.isCancelled()) {
        co_return;
    }
    // The worker gets its own copy of the contents and no pointer to the board, so drawing does
    // not depend on the board's lifetime.
    auto draw = [items = pasted.contents] { return link::clipboard::cardBitmap(items); };
    const QImage bitmap = co_await runOn(parts_.worker, std::move(draw));
    if (token.isCancelled()) {
        co_return; // the board may be gone; nothing of it is touched
    }
    stage(pasted, bitmap, changeCount, drop.has_value());
    if (drop) {
        if (pasted.contents.empty()) {
            returnCard();
        } else {
            // The release is played again with the pasted card: track() swaps it in for the empty
            // one and endDrag() lets it go. stage() must have run first, because startFinger()
            // refuses while `loading_` is set and needs the new phone card.
            track(Direction::ToMac, drop->first, std::nullopt, drop->second);
            endDrag(Direction::ToMac, std::nullopt, drop->second);
        }
    }
    Q_EMIT changed();
}

void ClipboardBoard::stage(const PastedItems& pasted, const QImage& bitmap, std::int64_t changeCount, bool dropped) {
    loading_.reset();
    loadingIndicator_.cancel();
    showsLoadingIndicator_ = false;
    link::ClipboardExchange& exchange = clipboard();
    // A copy, not a reference, since staging may replace the card it would refer to.
    const std::optional<link::PhoneClipboardCard> previous = exchange.phoneCard();
    exchange.stagePhoneClipboard(pasted.contents, bitmap, changeCount, leftOutNotice(pasted.leftOutFolders));
    if (dropped || reduceMotion_) {
        return;
    }
    const auto& current = exchange.phoneCard();
    // If the id is unchanged no new card came in, and there is nothing to reveal.
    if (!current || (previous && previous->id == current->id)) {
        return;
    }
    // The outer optional is set even when there was no card before, so the empty card is drawn as
    // the layer that retires.
    startReveal(PasteReveal{PhoneLayerID{current->id}, std::optional<std::optional<link::PhoneClipboardCard>>(previous)});
}

void ClipboardBoard::cancelLoadTask() {
    if (loading_) {
        loading_->cancel();
        loading_.reset();
    }
    loadingIndicator_.cancel();
    showsLoadingIndicator_ = false;
}

void ClipboardBoard::cancelClipboardLoading() {
    cancelLoadTask();
    // The empty card parked for this load has nothing left to wait for and goes home.
    if (finger_ && finger_->phase == DragPhase::Loading) {
        returnCard();
    }
}

void ClipboardBoard::startReveal(PasteReveal reveal) {
    const PhoneLayerID target = reveal.target;
    pasteReveal_ = std::move(reveal);
    // Set to 0 without an animation first, so that a reveal begun during another starts from the
    // beginning. At the end it is removed only if it still has the same target.
    revealProgress_.set(0, std::nullopt);
    revealProgress_.set(1, Animation::easeInOut(kRevealDuration), [this, target] {
        if (pasteReveal_ && pasteReveal_->target == target) {
            pasteReveal_.reset();
            Q_EMIT changed();
        }
    });
}

// Hooks.

void ClipboardBoard::fingerIDChanged(std::optional<Finger> finger) {
    // Each finger that comes or goes passes through here, except a pasted card that takes over
    // from the empty one, so the lift starts and ends with the finger.
    finger_ = std::move(finger);
    liftedID_ = finger_ ? std::optional(finger_->id) : std::nullopt;
    lift_.set(finger_ ? 1 : 0, reduceMotion_ ? std::nullopt : std::optional(Animation::easeOut(0.18)));
}

void ClipboardBoard::scheduleConfirmation() {
    const auto& drag = clipboard().drag();
    const std::optional<double> key = drag ? drag->confirmationAt : std::nullopt;
    // follow() calls this on every signal from the exchange. An unchanged time keeps the running
    // timer instead of starting it again.
    if (confirmationKey_ == key) {
        return;
    }
    confirmationKey_ = key;
    confirmation_.cancel();
    if (!key) {
        return;
    }
    // A time already past runs with no delay. The drag and finger are compared again when the
    // timer fires, since either may have changed by then.
    confirmation_ = parts_.scheduler.after(std::max(*key - now(), 0.0), [this] {
        const auto& confirmed = clipboard().drag();
        if (confirmed && confirmed->confirmationAt && finger_ && finger_->transferID == confirmed->id && stage_) {
            confirmDrop(*stage_);
            Q_EMIT changed();
        }
    });
}

// What the board shows.

const std::optional<link::PhoneClipboardCard>& ClipboardBoard::shownPhoneCard() const {
    // The result refers to the board's or the exchange's own value, so it holds only until that
    // changes.
    if (finger_ && finger_->direction == Direction::ToPhone) {
        return displacedCard_;
    }
    return clipboard().phoneCard();
}

std::optional<link::ClipboardOffer> ClipboardBoard::shownMacOffer() const {
    const link::ClipboardExchange& exchange = clipboard();
    // The offer is shown only when it could be dragged at once; a running transfer in either queue
    // hides it.
    if (!exchange.tabVisible() || !parts_.link.isConnected() || !parts_.link.supportsClipboardDrag() ||
        !parts_.link.hasPairing() || parts_.link.isTransferring() || !queueIdle()) {
        return std::nullopt;
    }
    return exchange.macOffer();
}

std::optional<double> ClipboardBoard::floatStart() const {
    if (reduceMotion_) {
        return std::nullopt;
    }
    return artworkStartedAt_ + boardPauseDuration_;
}

// Finds where the finger's card is drawn. A held card slides from its rest to the touch during the
// grip: from x = 195 to a touch at 95 it is at 145 halfway through. Otherwise a running motion
// wins over the parked place or the centre, and a waiting card adds the offset of its parked pull.
QPointF ClipboardBoard::fingerCardCenter(double time) const {
    if (!finger_) {
        return {};
    }
    const Finger& finger = *finger_;
    const bool lifted = liftedID_ == finger.id && finger.phase != DragPhase::Returning &&
                        finger.phase != DragPhase::Confirmed && finger.phase != DragPhase::Discarding;
    const bool parked = lifted && finger.parkedCenter;
    const QPointF rest = parked ? *finger.parkedCenter : finger.center;
    if (finger.phase == DragPhase::Held && !parked && finger.touchLocation && stage_) {
        const QPointF target = *finger.touchLocation - stage_->bounds.topLeft();
        const double k = reduceMotion_ ? 1 : smoothstep((time - finger.startedAt) / kGripDuration);
        return rest + (target - rest) * k;
    }
    QPointF drawn = rest;
    if (drawnX_.isAnimating(time) || drawnY_.isAnimating(time)) {
        drawn = {drawnX_.value(time), drawnY_.value(time)};
    }
    if (finger.phase == DragPhase::Waiting) {
        drawn.rx() += parkedPull_.offset(time);
    }
    return drawn;
}

std::optional<QString> ClipboardBoard::footerError() const {
    const auto& notice = clipboard().notice();
    if (notice && !notice->success) {
        return notice->text;
    }
    return std::nullopt;
}

bool ClipboardBoard::showsUpdateHint() const {
    return !clipboard().activity() && !footerError() && parts_.link.isConnected() &&
           !parts_.link.supportsClipboardDrag();
}

bool ClipboardBoard::showsStatusLine() const {
    return clipboard().activity() || footerError();
}

bool ClipboardBoard::showsBottomPrompt() const {
    return finger_ && above(finger_->bottomPull);
}

bool ClipboardBoard::isAnimating(double time) const {
    // The grip is worked out from the time and not by an animated value, so it has to be counted
    // here, or the card would stop short of a finger that rests.
    if (finger_ && finger_->phase == DragPhase::Held && time < finger_->startedAt + kGripDuration) {
        return true;
    }
    return drawnX_.isAnimating(time) || drawnY_.isAnimating(time) || lift_.isAnimating(time) ||
           (pasteReveal_ && revealProgress_.isAnimating(time)) ||
           (finger_ && finger_->phase == DragPhase::Waiting && parkedPull_.settling(time));
}

} // namespace tavrin::clipboardtab
