/*
 * Places, moves and dismisses the cube that passes between two phones, on the sending and the
 * receiving side. State comes from the inputs and the pairing model; refresh() compares it with
 * what was last seen, runs the side effects of a change and gives the close, confirmation, reveal
 * and departure coroutines their keys. Drawing runs apart from that: cubePose() and scrimOpacity()
 * compute a frame for a given time without changing state. Gestures work on the grip in drag_ and
 * end in a settle, an accept, a decline or a withdrawal. appear() comes first, since refresh()
 * does nothing until then.
 */
#include "PhonePeerCube.h"

#include "pairing/PairingLog.h"

#include <algorithm>
#include <cmath>

namespace tavrin::cube {

using animation::Animation;
using pairing::DepartureReason;
using pairing::Offer;

namespace {

// Stands in for the sender's pull when no parked offer supplies one.
constexpr double kDefaultEdgePull = 0.84;

double mix(double from, double to, double amount) { return from + (to - from) * amount; }

// Maps zero, negative and NaN pulls to no pull at all, since NaN > 0 is false: 0.3 stays 0.3,
// while 0 and -0.2 become empty.
std::optional<double> presentPull(std::optional<double> pull) {
    return pull && *pull > 0 ? pull : std::nullopt;
}

} // namespace

// Opacities and reveal_ start at 1, so a cube is neither faded nor held beyond the edge before an
// animation asks for it. The four tasks capture `this` and run the coroutines at the end of the
// file; updateTasks() supplies their keys.
PhonePeerCube::PhonePeerCube(Scheduler& scheduler, PhoneCubePairing& pairing, PhoneCubeHooks hooks)
    : scheduler_(scheduler), pairing_(pairing), hooks_(std::move(hooks)), offsetX_(scheduler), offsetY_(scheduler),
      flightX_(scheduler), flightY_(scheduler), flightWidth_(scheduler), flightAngle_(scheduler),
      flightOpacity_(scheduler, 1), reveal_(scheduler, 1), away_(scheduler), closingDrop_(scheduler),
      closingOpacity_(scheduler, 1),
      closeTask_(scheduler, [this](bool, CancellationToken token) { return animateClose(std::move(token)); }),
      confirmationTask_(scheduler,
                        [this](std::optional<QByteArray> id, CancellationToken token) {
                            return finishConfirmedPairing(std::move(id), std::move(token));
                        }),
      revealTask_(scheduler,
                  [this](std::optional<QByteArray> key, CancellationToken token) {
                      return reveal(std::move(key), std::move(token));
                  }),
      departureTask_(scheduler, [this](std::optional<QUuid> id, CancellationToken token) {
          return animateDeparture(id, std::move(token));
      }) {
    parkedSince_ = now();
}

PhonePeerCube::~PhonePeerCube() = default;

// The media clock times all motion here. The wall clock is read just once, in
// finishConfirmedPairing(), where a time from the other phone has to be compared.
double PhonePeerCube::now() const { return scheduler_.clock().mediaTime(); }

bool PhonePeerCube::reduceMotion() const { return hooks_.reduceMotion && hooks_.reduceMotion(); }

surface::TavrinControls PhonePeerCube::controls() const {
    return hooks_.controls ? hooks_.controls() : surface::TavrinControls{};
}

// An empty animation makes a value jump straight to its target, so callers can pass the result to
// set() without a branch of their own for reduced motion.
std::optional<Animation> PhonePeerCube::unlessReduced(Animation animation) const {
    return reduceMotion() ? std::nullopt : std::optional(animation);
}

void PhonePeerCube::changed() {
    if (onChanged) {
        onChanged();
    }
}

// Derived state.

std::optional<Offer> PhonePeerCube::incoming() const {
    if (inputs_.mode != PhoneCubeMode::Receiving) {
        return std::nullopt;
    }
    if (drag_) {
        return drag_->incoming;
    }
    if (pairing_.departure() && !pairing_.departure()->outgoing) {
        return std::nullopt;
    }
    if (acceptedOffer_) {
        return acceptedOffer_;
    }
    const auto& offers = pairing_.offers();
    if (offers.empty()) {
        return std::nullopt;
    }
    // A picked offer goes before the one last previewed. With offers A and B and B wanted, B is
    // shown; if C is wanted and has gone, or nothing is wanted, the first offer, A, is used.
    const auto wanted = selectedOffer_ ? selectedOffer_ : visibleHeldPreview_;
    const auto found = std::find_if(offers.begin(), offers.end(),
                                    [&](const Offer& offer) { return wanted && offer.key() == *wanted; });
    return found != offers.end() ? *found : offers.front();
}

// The preview stops counting as soon as the cube is gripped, released or in flight, even while the
// input still carries it. From then on the cube follows local state instead of the other phone's
// samples.
bool PhonePeerCube::isHeldPreview() const {
    return inputs_.heldPreview && !(drag_ && drag_->incoming) && !releasedOffer_ && !flight_;
}

bool PhonePeerCube::senderIsWaiting() const {
    return inputs_.mode == PhoneCubeMode::Sending && (pairing_.remotePull() || pairing_.completing());
}

// A receipt counts only if it names the cube this view handled: the offer it sent, or the one it
// released. visibleOutgoingOffer_ outlives the parked offer, so a receipt still matches after
// parking() has emptied.
std::optional<pairing::CubeReceipt> PhonePeerCube::confirmedReceipt() const {
    const auto& receipt = pairing_.receivedCube();
    const auto& shown = inputs_.mode == PhoneCubeMode::Sending ? visibleOutgoingOffer_ : releasedOffer_;
    if (!receipt || !shown || receipt->id != *shown) {
        return std::nullopt;
    }
    return receipt;
}

std::optional<PhonePeerCube::Aperture> PhonePeerCube::aperture() const {
    if (inputs_.mode == PhoneCubeMode::Sending && pairing_.offeredHeight()) {
        return Aperture::Outgoing;
    }
    if (incoming() || inputs_.heldPreview) {
        return Aperture::Incoming;
    }
    return std::nullopt;
}

// Chooses the pull by source. Receiving, a released cube keeps the pull it was let go with, then
// the live preview counts, then the offer's own record. Sending, the other phone's live pull goes
// before the parked one.
std::optional<double> PhonePeerCube::tavrinPull() const {
    const auto opening = aperture();
    if (!opening) {
        return std::nullopt;
    }
    if (*opening == Aperture::Incoming) {
        if (releasedTavrinPull_) {
            return releasedTavrinPull_;
        }
        if (inputs_.heldPreview) {
            return inputs_.heldPreview->pull;
        }
        const auto offer = incoming();
        return offer ? std::optional(offer->record.pull) : std::nullopt;
    }
    if (pairing_.remotePull()) {
        return pairing_.remotePull();
    }
    return pairing_.parking() ? pairing_.parking()->pull : kDefaultEdgePull;
}

// A departure of the other direction is ignored: a receiving view does not react to an outgoing
// offer that leaves, nor a sending view to an incoming one.
std::optional<pairing::Departure> PhonePeerCube::activeDeparture() const {
    const auto& departure = pairing_.departure();
    if (!departure || departure->outgoing != (inputs_.mode == PhoneCubeMode::Sending)) {
        return std::nullopt;
    }
    return departure;
}

// Poses.

std::optional<double> PhonePeerCube::secondsParked(std::optional<double> at) const {
    return at ? std::optional(*at - parkedSince_) : std::nullopt;
}

CubeLayout PhonePeerCube::offerLayout(const Offer& offer, std::optional<double> at) const {
    const Pose pose = offer.record.pose.value_or(defaultEdgePose(offer.record.height, cubeWidth()));
    return edgeLayout(pose, size(), inputs_.mode, reduceMotion(), secondsParked(at));
}

// Built from the resting layout instead of the drawn one, so the cue's origin does not follow the
// cube's motion or a drag.
PhoneCubeCue PhonePeerCube::receivingCue(const Offer& offer) const {
    const CubeLayout layout = offerLayout(offer, std::nullopt);
    const QPointF origin = receivingCueOrigin(layout.rect.center(), layout.rect.size(), layout.angle);
    return PhoneCubeCue{PhoneCubeCue::Kind::Receiving, offer.record.name, origin.x(), pairing_.completing()};
}

// Tries the cases in a fixed order: closing, released, flying, gripped, previewed, then parked or
// arriving. Each earlier case overrides state that may still be set for a later one; a flight, for
// instance, wins over an offer the model still lists. An empty result means that there is no cube
// to draw.
std::optional<PhoneCubePose> PhonePeerCube::cubePose(double time) const {
    if (closingPresentation_) {
        // The close works on a copy taken as it began, because the model may lose the offer
        // meanwhile. The drop is added to that copy at draw time, and the fade applies to the cube
        // itself only with reduced motion.
        auto frozen = closingPresentation_->cube;
        if (frozen) {
            frozen->position.ry() += closingDrop_.value(time);
            if (reduceMotion()) {
                frozen->opacity *= closingOpacity_.value(time);
            }
        }
        return frozen;
    }
    // The cube has been handed to the incomingRelease hook, so drawing it here as well would show
    // it twice.
    if (releasedOffer_) {
        return std::nullopt;
    }
    const double w = cubeWidth();
    const double viewWidth = size().width();
    const double viewHeight = size().height();
    if (flight_) {
        QPointF position(flightX_.value(time), flightY_.value(time));
        if (const auto& fall = flight_->fall) {
            // The fall takes 0.56 s, with q running from 0 to 1. The sideways part slows down as
            // 2q - q² while the drop speeds up as q², which gives an arc: after 0.28 s, q is 0.5,
            // so the cube has made 75% of its drift but 25% of its drop. A NaN time counts as the
            // start.
            const double q = std::clamp(std::isnan(time - fall->startedAt) ? 0 : (time - fall->startedAt) / 0.56, 0.0, 1.0);
            position += QPointF((2 * q - q * q) * fall->displacement.x(), q * q * fall->displacement.y());
        }
        return PhoneCubePose{position, flightWidth_.value(time), flightAngle_.value(time), flightOpacity_.value(time),
                             std::nullopt};
    }
    const auto offer = incoming();
    // The layout is the one frozen at the grab, plus the finger's offset, so the cube keeps its
    // size and angle for the whole drag.
    if (drag_ && drag_->incomingLayout && offer) {
        const CubeLayout& layout = *drag_->incomingLayout;
        return PhoneCubePose{layout.rect.center() + offset(time), layout.rect.width(), layout.angle, 1,
                             receivingCue(*offer)};
    }
    if (isHeldPreview()) {
        const auto& held = *inputs_.heldPreview;
        // Sample values are limited before they reach the layout. A height of 128 becomes 128 /
        // 255, about 0.502, of the view; an angle of 40 becomes 15, and a missing angle becomes
        // -8.
        const Pose pose{std::min(held.pose.height / 255.0, 1.0), std::clamp(held.fraction, -8.0, 4.0),
                        std::clamp(held.width.value_or(w), 1.0, 1024.0), kPhoneCubeAspect,
                        std::clamp(held.angle.value_or(-8.0), -15.0, 15.0)};
        const CubeLayout layout = edgeLayout(pose, size(), inputs_.mode, reduceMotion(), std::nullopt);
        PhoneCubePose drawn{layout.rect.center(), layout.rect.width(), layout.angle, 1, std::nullopt};
        // The samples come at the other phone's rate: each one is eased into over 0.075 s.
        if (heldFrom_ && !reduceMotion() && time < heldSampleAt_ + 0.075) {
            const double amount = animation::TimingCurve::easeOut().progress((time - heldSampleAt_) / 0.075);
            drawn.position = QPointF(mix(heldFrom_->position.x(), drawn.position.x(), amount),
                                     mix(heldFrom_->position.y(), drawn.position.y(), amount));
            drawn.width = mix(heldFrom_->width, drawn.width, amount);
            drawn.angle = mix(heldFrom_->angle, drawn.angle, amount);
        }
        return drawn;
    }
    // The sender's parked height applies first, then the incoming offer's. Without either there is
    // nothing at the edge to draw.
    std::optional<double> height;
    if (inputs_.mode == PhoneCubeMode::Sending && pairing_.offeredHeight()) {
        height = pairing_.offeredHeight();
    } else if (offer) {
        height = offer->record.height;
    }
    if (!height) {
        return std::nullopt;
    }
    // The centre lies 0.57 widths past the right edge, so the cube is just out of sight: in a view
    // 390 wide with a cube 100 wide it is at 447, and the cube's left side at 397.
    const QPointF hidden(viewWidth + w * 0.57, viewHeight * *height);
    // Until reveal() has marked this offer it waits beyond the edge. An offer that was already
    // visible as a held preview skips the wait, so it does not disappear between preview and
    // offer.
    if (offer && offer->key() != revealedIncoming_ && offer->key() != visibleHeldPreview_) {
        return PhoneCubePose{hidden, w, 0, 1, std::nullopt};
    }
    const auto parkedPose = pairing_.parking() ? pairing_.parking()->pose : std::nullopt;
    const Pose pose = offer && offer->record.pose ? *offer->record.pose
                                                  : parkedPose.value_or(defaultEdgePose(*height, w));
    const CubeLayout layout =
        edgeLayout(pose, size(), inputs_.mode, reduceMotion(), secondsParked(drag_ ? drag_->startedAt : time));
    const double away = away_.value(time);
    const QPointF moved = offset(time);
    // away_ blends from the parked place (0) to a centre 0.7 widths past the edge (1), once the
    // other phone has begun to pull. With reduced motion the value jumps, and the opacity of 0
    // hides the cube.
    PhoneCubePose drawn{QPointF(mix(layout.rect.center().x() + moved.x(), viewWidth + layout.rect.width() * 0.7, away),
                                layout.rect.center().y() + moved.y()),
                        layout.rect.width(), layout.angle,
                        senderCubeAway_ && reduceMotion() ? 0.0 : 1.0, std::nullopt};
    if (offer) {
        // Revealed: it comes in from beyond the edge.
        const double revealed = reveal_.value(time);
        drawn.position = QPointF(mix(hidden.x(), drawn.position.x(), revealed), mix(hidden.y(), drawn.position.y(), revealed));
        drawn.width = mix(w, drawn.width, revealed);
        drawn.angle = mix(0, drawn.angle, revealed);
        drawn.cue = receivingCue(*offer);
    } else if (pairing_.outgoing() && !senderCubeAway_) {
        drawn.cue = PhoneCubeCue{PhoneCubeCue::Kind::Waiting, {}, 0, drag_.has_value()};
    }
    return drawn;
}

// The sender's scrim is darker, 0.87 instead of 0.62, while its offer stands, departs or is
// confirmed. A close reads the flag saved as it began, so the shade does not switch mid-fade if
// the offer goes away. closingOpacity_ then scales either value: halfway through, 0.87 gives
// 0.435.
double PhonePeerCube::scrimOpacity(double time) const {
    if (isHeldPreview()) {
        return 0;
    }
    const bool dark = closingPresentation_ ? closingPresentation_->waitingForPeer
                                           : inputs_.mode == PhoneCubeMode::Sending &&
                                                 (pairing_.offeredHeight() || activeDeparture() || confirmedReceipt());
    return (dark ? 0.87 : 0.62) * closingOpacity_.value(time);
}

std::optional<QPointF> PhonePeerCube::restingCenter() const {
    if (const auto offer = incoming()) {
        return offerLayout(*offer, std::nullopt).rect.center();
    }
    const auto height = pairing_.offeredHeight();
    if (inputs_.mode != PhoneCubeMode::Sending || !height) {
        return std::nullopt;
    }
    // parking() can be dereferenced here because offeredHeight() has a value only while an offer
    // is parked.
    const Pose pose = pairing_.parking()->pose.value_or(defaultEdgePose(*height, cubeWidth()));
    return edgeLayout(pose, size(), inputs_.mode, reduceMotion(), std::nullopt).rect.center();
}

bool PhonePeerCube::interactive() const { return !inputs_.closing && !pairing_.completing(); }

bool PhonePeerCube::cubeAccessible() const {
    return !inputs_.closing && !isHeldPreview() && !flight_ && !senderIsWaiting();
}

// Empty when there is nothing to grab, and also while a grip is held, since the cube has then left
// this place.
QRectF PhonePeerCube::incomingGripFrame() const {
    const auto offer = grippableIncomingOffer();
    if (drag_ || !offer || inputs_.mode != PhoneCubeMode::Receiving) {
        return {};
    }
    return gripFrame(offerLayout(*offer, std::nullopt));
}

// Tells whether a frame at this time could differ from the next one. The drawing code has motion
// of three kinds, and each needs its own test: the parked cube's continuous wobble, the timed fall
// and sample easing, and the animated values.
bool PhonePeerCube::isAnimating(double time) const {
    // Despite its name this is true when the cube is held, flying or handed over, which are the
    // states without a wobble. A parked cube therefore keeps frames coming for as long as it is
    // shown, unless motion is reduced.
    const bool atRest = drag_ || flight_ || releasedOffer_;
    const bool wobbles = !atRest && !inputs_.closing && !reduceMotion() && !isHeldPreview();
    const bool falls = flight_ && flight_->fall && time < flight_->fall->startedAt + 0.56;
    const bool easesSample = heldFrom_ && time < heldSampleAt_ + 0.075;
    const animation::AnimatedValue* values[] = {&offsetX_,  &offsetY_,      &flightX_,  &flightY_,    &flightWidth_,
                                                &flightAngle_, &flightOpacity_, &reveal_, &away_, &closingDrop_,
                                                &closingOpacity_};
    return wobbles || falls || easesSample ||
           std::any_of(std::begin(values), std::end(values),
                       [time](const animation::AnimatedValue* value) { return value->isAnimating(time); });
}

void PhonePeerCube::setOffset(QPointF offset, const std::optional<Animation>& animation) {
    offsetX_.set(offset.x(), animation);
    offsetY_.set(offset.y(), animation);
}

// Jumps all five flight values to the cube's present place, so that an animation set afterwards
// starts from there. The fresh Flight also drops an earlier fall. cubePose() draws from these
// values as soon as flight_ is set.
void PhonePeerCube::startFlight(QPointF position, double width, double angle) {
    flight_ = Flight{};
    flightX_.set(position.x(), std::nullopt);
    flightY_.set(position.y(), std::nullopt);
    flightWidth_.set(width, std::nullopt);
    flightAngle_.set(angle, std::nullopt);
    flightOpacity_.set(1, std::nullopt);
}

// Controls.

std::vector<PhonePeerCube::PickerEntry> PhonePeerCube::offerPicker() const {
    const auto& offers = closingPresentation_ ? closingPresentation_->offers : pairing_.offers();
    if (offers.size() < 2 || !shownOfferKey()) {
        return {};
    }
    std::vector<PickerEntry> entries;
    for (const auto& offer : offers) {
        entries.push_back({offer.key(), offer.record.name});
    }
    return entries;
}

std::optional<QByteArray> PhonePeerCube::shownOfferKey() const {
    const auto offer = closingPresentation_ ? closingPresentation_->incoming : incoming();
    return offer ? std::optional(offer->key()) : std::nullopt;
}

std::optional<QString> PhonePeerCube::issueText() const {
    return closingPresentation_ ? closingPresentation_->issue : pairing_.issue();
}

// Changing the selection makes incoming() return another offer, and refresh() passes its key on to
// the model and to the reveal task.
void PhonePeerCube::pickOffer(const QByteArray& key) {
    selectedOffer_ = key;
    refresh();
}

void PhonePeerCube::chooseNearbyPhone(const pairing::NearbyPhone& phone) {
    // The tap dismissed the chooser.
    nearbyPickerPresented_ = false;
    if (!pairing_.chooseNearbyPhone(phone)) {
        retryNearbyPicker();
    }
    changed();
}

void PhonePeerCube::cancelNearbyPicker() {
    nearbyPickerPresented_ = false;
    changed();
    if (hooks_.requestClose) {
        hooks_.requestClose();
    }
}

// followNearbyChoices() reacts to a change between no choices and some, so after a refused choice,
// with the list still filled, it would not present the chooser again. This does so after 0.4 s,
// and tests the conditions again then because they may have changed during the wait.
void PhonePeerCube::retryNearbyPicker() {
    pickerRetry_ = scheduler_.after(0.4, [this] {
        if (inputs_.mode == PhoneCubeMode::Sending && !inputs_.closing && !pairing_.nearbyChoices().empty()) {
            nearbyPickerPresented_ = true;
            changed();
        }
    });
}

// Following the pairing model and the inputs.

void PhonePeerCube::appear(const Inputs& inputs, QRectF frame) {
    inputs_ = inputs;
    frame_ = frame;
    // Set before refresh(), which returns at once while the view is not shown.
    shown_ = true;
    refresh();
}

void PhonePeerCube::setInputs(const Inputs& inputs) {
    if (inputs == inputs_) {
        return;
    }
    // Tests isHeldPreview() against the old inputs, so a first sample is not eased from some
    // earlier pose: there has to be a preview on show already.
    const bool newSample = inputs.heldPreview && inputs.heldPreview != inputs_.heldPreview && isHeldPreview();
    if (newSample) {
        // Has to run before inputs_ and heldSampleAt_ are replaced, since cubePose() reads both.
        // It catches the cube where it is drawn now, perhaps halfway through the last easing, so
        // the next one continues without a jump.
        heldFrom_ = cubePose(now());
        heldSampleAt_ = now();
    }
    inputs_ = inputs;
    refresh();
}

void PhonePeerCube::setFrame(QRectF frame) {
    if (frame == frame_) {
        return;
    }
    frame_ = frame;
    changed();
}

// Can be called at any time: every step compares with the value it last saw and does nothing if
// that is unchanged. The order counts. followHeldPreview() sets visibleHeldPreview_, which
// incoming() reads in followIncoming(), and the tasks get their keys after the followers have
// updated the state those keys derive from.
void PhonePeerCube::refresh() {
    if (!shown_) {
        return;
    }
    followEdgePull();
    followSenderWaiting();
    followOfferedID();
    followHeldPreview();
    followIncoming();
    const bool completing = pairing_.completing();
    // The first pass just records the value, so opening the view does not count as a completion
    // that has ended. The new value is stored before the call, so a refresh() nested in it would
    // not run followCompleting() twice.
    if (seenCompleting_ && *seenCompleting_ != completing) {
        seenCompleting_ = completing;
        followCompleting(completing);
    }
    seenCompleting_ = completing;
    followNearbyChoices();
    updateTasks();
    changed();
}

void PhonePeerCube::followEdgePull() {
    const auto value = isHeldPreview() ? std::nullopt : tavrinPull();
    if (seenEdgePull_ && *seenEdgePull_ == value) {
        return;
    }
    // Recorded even when the tests below suppress the call. A change that arrives during a drag or
    // a flight is therefore not replayed later; settleGrip() sends the resting pull itself.
    seenEdgePull_ = value;
    if (isHeldPreview() || inputs_.closing || flight_ || activeDeparture() || confirmedReceipt() || releasedOffer_ ||
        drag_) {
        return;
    }
    if (const auto track = controls().trackInvitation) {
        track(presentPull(value), aperture() == Aperture::Incoming);
    }
}

// Moves the sender's cube out of the way as the other phone starts to pull, and back if that
// stops. After a departure or a receipt it leaves the cube to the ending that is playing.
void PhonePeerCube::followSenderWaiting() {
    const bool waiting = senderIsWaiting();
    if (seenSenderWaiting_ == waiting) {
        return;
    }
    seenSenderWaiting_ = waiting;
    if (activeDeparture() || confirmedReceipt()) {
        return;
    }
    if (waiting) {
        // The drag has to go first, because its offset would otherwise still shift the cube as it
        // slides away.
        cancelSenderHold();
        if (const auto track = controls().trackInvitation) {
            track(tavrinPull(), false);
        }
    }
    senderCubeAway_ = waiting;
    away_.set(waiting ? 1 : 0, unlessReduced(Animation::easeInOut(0.24)));
}

// An empty id is ignored, so the last offer's id stays remembered for matching a receipt. A new id
// restarts the parked time, and with it the cube's motion.
void PhonePeerCube::followOfferedID() {
    const auto id = pairing_.offeredID();
    if (inputs_.mode != PhoneCubeMode::Sending || !id || id == seenOfferedID_) {
        return;
    }
    seenOfferedID_ = id;
    visibleOutgoingOffer_ = id;
    parkedSince_ = now();
}

void PhonePeerCube::followHeldPreview() {
    const auto id = inputs_.heldPreview ? std::optional(inputs_.heldPreview->id) : std::nullopt;
    if (seenHeldPreview_ && *seenHeldPreview_ == id) {
        return;
    }
    seenHeldPreview_ = id;
    if (isHeldPreview() && id) {
        // Kept after the preview ends. When the real offer arrives under the same key, cubePose()
        // and reveal() recognise it and carry on without a second entrance.
        visibleHeldPreview_ = id;
    }
}

void PhonePeerCube::followIncoming() {
    const auto offer = incoming();
    const auto key = offer ? std::optional(offer->key()) : std::nullopt;
    if (seenIncoming_ && *seenIncoming_ == key) {
        return;
    }
    seenIncoming_ = key;
    // A closing view leaves the model's visible offer alone here; animateClose() reports the one
    // it froze.
    if (!inputs_.closing) {
        pairing_.setVisibleOffer(key);
    }
}

// Reacts to both edges. As pairing starts to complete, a sender's drag is dropped. If completing
// ends with neither a departure nor a receipt, the pairing did not go through: the released cube
// is called back and the accepted offer forgotten, so the offer can be gripped again.
void PhonePeerCube::followCompleting(bool completing) {
    const auto surface = controls();
    if (completing) {
        if (inputs_.mode == PhoneCubeMode::Sending && drag_) {
            surface.setFileDropReady(false);
            surface.endFileHold();
            drag_.reset();
            setOffset({});
        }
        return;
    }
    if (activeDeparture() || confirmedReceipt()) {
        return;
    }
    abortReleasedCube();
    acceptedOffer_.reset();
    if (!(drag_ && drag_->incoming) && incoming() && !releasedOffer_ && surface.trackInvitation) {
        surface.trackInvitation(tavrinPull(), true);
    }
}

void PhonePeerCube::followNearbyChoices() {
    const bool wanted = inputs_.mode == PhoneCubeMode::Sending && !inputs_.closing && !pairing_.nearbyChoices().empty();
    if (seenPickerWanted_ == wanted) {
        return;
    }
    seenPickerWanted_ = wanted;
    nearbyPickerPresented_ = wanted;
}

// Each coroutine is keyed by what it acts on, so a new offer, receipt or departure means a new
// key, and an empty key means there is nothing to run. The coroutines test their conditions again
// as they start.
void PhonePeerCube::updateTasks() {
    closeTask_.update(inputs_.closing);
    const auto receipt = confirmedReceipt();
    confirmationTask_.update(receipt ? std::optional(receipt->id) : std::nullopt);
    const auto offer = incoming();
    revealTask_.update(inputs_.closing || !offer ? std::nullopt : std::optional(offer->key()));
    const auto departure = activeDeparture();
    // An incoming departure waits while its cube is held. Once the grip ends, the next refresh()
    // supplies the id and the cube leaves from where the finger let it go.
    departureTask_.update(inputs_.closing || (drag_ && drag_->incoming) || !departure ? std::nullopt
                                                                                       : std::optional(departure->id));
}

void PhonePeerCube::disappear() {
    if (!shown_) {
        return;
    }
    // Cleared first, so a refresh() set off by the calls below returns without starting anything.
    shown_ = false;
    abortReleasedCube();
    const auto surface = controls();
    if (inputs_.mode == PhoneCubeMode::Receiving) {
        pairing_.cancelIncomingPull();
    } else if (surface.setFileDropReady) {
        // The test on one callback stands for its partner as well, here and below, so the controls
        // need to supply them in pairs.
        surface.setFileDropReady(false);
        surface.endFileHold();
    }
    if (surface.endInvitationDrag) {
        surface.endInvitationDrag(false);
        surface.trackInvitation(std::nullopt, false);
    }
    closeTask_.disappear();
    confirmationTask_.disappear();
    revealTask_.disappear();
    departureTask_.disappear();
    pickerRetry_.cancel();
}

// Leaving the foreground ends a hold as if it were cancelled, since the gesture may not report its
// own end. Only an incoming grip has a layout, which tells the two kinds apart.
void PhonePeerCube::setSceneActive(bool active) {
    if (active == sceneActive_) {
        return;
    }
    sceneActive_ = active;
    if (active) {
        return;
    }
    if (drag_ && drag_->incomingLayout) {
        cancelIncomingGrip(*drag_->incomingLayout, offset(now()));
    } else {
        cancelSenderHold();
    }
    refresh();
}

// Holds and grips.

void PhonePeerCube::cancelSenderHold() {
    if (inputs_.mode != PhoneCubeMode::Sending || !drag_) {
        return;
    }
    const auto surface = controls();
    surface.setFileDropReady(false);
    surface.endFileHold();
    drag_.reset();
    setOffset({});
}

// Takes back a cube that was handed over by acceptIncoming() and returns where it was, if the hook
// knows, so a departure can continue from that spot. Clearing releasedOffer_ lets cubePose() draw
// here again.
std::optional<PhoneCubeHooks::Position> PhonePeerCube::abortReleasedCube() {
    if (!releasedOffer_) {
        return std::nullopt;
    }
    const auto& receipt = pairing_.receivedCube();
    if (receipt && receipt->id == *releasedOffer_) {
        // That cube paired the phones: it stays with the root.
        return std::nullopt;
    }
    auto position = hooks_.incomingAbort ? hooks_.incomingAbort(*releasedOffer_) : std::nullopt;
    releasedOffer_.reset();
    releasedTavrinPull_.reset();
    return position;
}

// Besides the closing, flying and completing states, this refuses an offer that is still hidden
// beyond the edge: it has to be revealed, or known from a held preview, before a finger can take
// it.
std::optional<Offer> PhonePeerCube::grippableIncomingOffer() const {
    if (!inputs_.allowsIncomingGrip || inputs_.closing || isHeldPreview() || flight_ || pairing_.completing() ||
        activeDeparture() || releasedOffer_) {
        return std::nullopt;
    }
    auto offer = incoming();
    if (!offer || (offer->key() != revealedIncoming_ && offer->key() != visibleHeldPreview_)) {
        return std::nullopt;
    }
    return offer;
}

void PhonePeerCube::handleIncomingPan(PanState state, QPointF translation) {
    const auto surface = controls();
    if (state == PanState::Began) {
        if (drag_) {
            return;
        }
        const auto offer = grippableIncomingOffer();
        if (!offer) {
            return;
        }
        // Stores the layout as it is at this moment, so the cube is picked up where it is drawn
        // and does not shift as the drag begins. A second Began during a grip returns above and
        // leaves the first one in place.
        drag_ = Grip{std::nullopt, offer, now(), offerLayout(*offer, now()), 0, std::nullopt, false};
        surface.trialLiftFeedback();
        if (offer->record.supportsLivePull) {
            pairing_.beginIncomingPull(*offer);
        }
    }
    // A pan that found no offer to grip has no drag_, so its later events stop here. A sender's
    // grip has no incoming offer and is left alone too.
    if (inputs_.closing || !drag_ || !drag_->incoming || !drag_->incomingLayout) {
        return;
    }
    Grip& grip = *drag_;
    const double dx = translation.x();
    switch (state) {
    case PanState::Began:
    case PanState::Changed: {
        // Remembers the furthest travel to the left. gripRelease() gets it together with the
        // present dx, so the decision can take into account how far the cube had been pulled
        // before it came back.
        grip.leftmost = std::min(grip.leftmost, dx);
        setOffset(translation);
        const double extent = hiddenExtent(*grip.incomingLayout, size().width());
        const double pull = incomingEdgePull(dx, extent, grip.incoming->record.pull);
        // The model and the controls hear of a pull only when it changes, so vertical movement
        // alone sends nothing.
        if (grip.lastIncomingPull != pull) {
            grip.lastIncomingPull = pull;
            pairing_.trackIncomingPull(pull);
            surface.trackInvitation(pull, true);
        }
        // Feedback fires once on passing the threshold and once on coming back. The return needs
        // dx between -48 and 5, which keeps a finger trembling at the limit from firing it
        // repeatedly: back in Settle at -50 the flag stays set, at -40 it clears.
        const bool past = gripRelease(dx, grip.leftmost) != GripRelease::Settle;
        if (past && !grip.thresholdFeedbackReady) {
            grip.thresholdFeedbackReady = true;
            surface.invitationThresholdFeedback();
        } else if (!past && grip.thresholdFeedbackReady && dx > -48 && dx < 5) {
            grip.thresholdFeedbackReady = false;
            surface.invitationThresholdFeedback();
        }
        break;
    }
    case PanState::Ended: {
        // A copy is needed because finishing resets drag_, which would destroy the grip while its
        // layout is still being read.
        const Grip ended = grip;
        finishIncomingGrip(ended, translation);
        break;
    }
    case PanState::Cancelled:
        cancelIncomingGrip(*grip.incomingLayout, translation);
        break;
    }
    refresh();
}

void PhonePeerCube::finishIncomingGrip(const Grip& grip, QPointF translation) {
    if (inputs_.closing) {
        return;
    }
    const CubeLayout& layout = *grip.incomingLayout;
    // The offer left while it was held, so there is nothing to accept or decline any more; the
    // cube goes over to the departure.
    if (activeDeparture()) {
        cancelIncomingGrip(layout, translation);
        return;
    }
    setOffset(translation);
    const auto& offers = pairing_.offers();
    // Takes the offer as the model lists it now, since its record may have changed since the grab.
    // If it is no longer listed, the gripped copy is used.
    const auto listed = std::find_if(offers.begin(), offers.end(),
                                     [&](const Offer& offer) { return offer.key() == grip.incoming->key(); });
    const Offer current = listed != offers.end() ? *listed : *grip.incoming;
    const double dx = translation.x();
    const GripRelease decision = gripRelease(dx, grip.leftmost);
    const auto& pulling = pairing_.pullingOffer();
    pairing::pairingLog().info(
        "Incoming cube release (final dx: {}, leftmost dx: {}, accepted by gesture: {}, live pull active: {})",
        std::round(dx), std::round(grip.leftmost), decision == GripRelease::Accept,
        pulling.has_value() && pulling->key() == current.key());
    switch (decision) {
    case GripRelease::SendBack:
        if (pairing_.decline(current)) {
            drag_.reset();
            controls().endInvitationDrag(true);
        } else {
            settleGrip();
        }
        return;
    case GripRelease::Settle:
        settleGrip();
        return;
    case GripRelease::Accept: {
        const double extent = hiddenExtent(layout, size().width());
        const double pull = incomingEdgePull(dx, extent, grip.incoming->record.pull);
        // A refused accept normally springs the cube back to its edge. If the offer departed in
        // the meantime, the cube stays at the finger and the departure takes it from there.
        if (!acceptIncoming(current, layout, translation, pull)) {
            if (activeDeparture()) {
                cancelIncomingGrip(layout, translation);
            } else {
                settleGrip();
            }
        }
        return;
    }
    }
}

// Asks the model first and changes local state only after it agrees, so a false return leaves the
// grip for the caller to settle. On success the cube belongs to the incomingRelease hook until a
// receipt confirms it or abortReleasedCube() calls it back.
bool PhonePeerCube::acceptIncoming(const Offer& offer, const CubeLayout& layout, QPointF translation, double pull) {
    if (size().height() <= 0 || layout.rect.width() <= 0) {
        return false;
    }
    const auto& pulling = pairing_.pullingOffer();
    // A drag has usually begun the live pull already. Activation by the screen reader comes here
    // without a pan, so the pull is begun now; an offer without live pull skips this.
    if (offer.record.supportsLivePull && !(pulling && pulling->key() == offer.key()) &&
        !pairing_.beginIncomingPull(offer)) {
        return false;
    }
    pairing_.trackIncomingPull(pull);
    if (!pairing_.accept(offer, acceptedReleasePose(translation, layout, size()))) {
        return false;
    }
    acceptedOffer_ = offer;
    // From here cubePose() draws no cube, and confirmedReceipt() waits for a receipt with this
    // key.
    releasedOffer_ = offer.key();
    releasedTavrinPull_ = pull;
    drag_.reset();
    setOffset({});
    const auto surface = controls();
    surface.endInvitationDrag(true);
    surface.trackInvitation(pull, true);
    if (hooks_.incomingRelease) {
        // The layout is in the view's own coordinates; adding the frame's corner gives the hook a
        // point in the space that contains the view.
        const QPointF center = layout.rect.center() + translation + frame_.topLeft();
        hooks_.incomingRelease(offer.key(), center, layout.rect.width(), layout.angle);
    }
    return true;
}

// `layout` may refer into drag_, so the flight has to be started before drag_ is reset. Without a
// departure this is an ordinary settle.
void PhonePeerCube::cancelIncomingGrip(const CubeLayout& layout, QPointF translation) {
    if (inputs_.closing) {
        return;
    }
    if (!activeDeparture()) {
        settleGrip();
        return;
    }
    // The offer leaves while held: the cube stays where the finger left it and the departure moves it.
    startFlight(layout.rect.center() + translation, layout.rect.width(), layout.angle);
    drag_.reset();
    setOffset({});
}

void PhonePeerCube::settleGrip() {
    // Reset before the pull is read below: with the grip gone, incoming() goes back to the model's
    // offer, and tavrinPull() gives the resting value to return to.
    drag_.reset();
    pairing_.cancelIncomingPull();
    const auto surface = controls();
    surface.endInvitationDrag(false);
    surface.trackInvitation(tavrinPull(), aperture() == Aperture::Incoming);
    setOffset({}, unlessReduced(Animation::spring(0.36, 0.79)));
}

// The first movement creates the grip, if an offer is parked, and later ones just update it. The
// grip remembers the offer's id, so senderDragEnded() can tell whether the same offer is still
// parked.
void PhonePeerCube::senderDragChanged(QPointF translation, QPointF location) {
    if (inputs_.mode != PhoneCubeMode::Sending || inputs_.closing || flight_ || senderIsWaiting() ||
        pairing_.completing() || activeDeparture()) {
        return;
    }
    const auto surface = controls();
    if (!drag_) {
        const auto id = pairing_.offeredID();
        if (!id) {
            return;
        }
        surface.liftFeedback();
        drag_ = Grip{id, std::nullopt, now(), std::nullopt, 0, std::nullopt, false};
    }
    setOffset(translation);
    const double parkedPull = pairing_.parking() ? pairing_.parking()->pull : kDefaultEdgePull;
    surface.trackHeldFile(location, std::nullopt);
    surface.setFileDropReady(!surface.isOutsideFileDropZone(location.x()));
    // Starts from the parked pull and applies the finger's travel to it. A result of zero or less
    // is sent as no pull.
    surface.trackInvitation(presentPull(senderEdgePull(parkedPull, translation.x())), false);
    refresh();
}

void PhonePeerCube::senderDragEnded(QPointF translation) {
    if (inputs_.closing || !drag_) {
        return;
    }
    const auto surface = controls();
    if (inputs_.mode == PhoneCubeMode::Sending) {
        surface.setFileDropReady(false);
        surface.endFileHold();
    }
    const auto id = drag_->outgoingID;
    // The id has to match the offer parked now, or the drag would withdraw one that replaced it in
    // the meantime. Anything else springs back.
    if (id && id == pairing_.offeredID() && translation.x() < kWithdrawTravel) {
        // The grip stays until the withdrawn offer's departure plays.
        setOffset(translation);
        pairing_.withdrawOffer(id);
        surface.endInvitationDrag(true);
    } else {
        settleGrip();
    }
    refresh();
}

void PhonePeerCube::senderDragCancelled() {
    // However far the finger went, the cube only goes back to rest.
    senderDragEnded(QPointF());
}

// The screen reader's cube.

QString PhonePeerCube::cubeHint() const {
    if (const auto offer = incoming()) {
        return QStringLiteral("Pull me to open %1 Tavrin").arg(offer->record.name);
    }
    return inputs_.mode == PhoneCubeMode::Receiving ? QStringLiteral("Pull me to open the Tavrin")
                                                    : QStringLiteral("Cancel pairing");
}

// Does in one step what a full drag would: a sender withdraws its offer, a receiver accepts with
// no travel and with the pull from the offer's record.
void PhonePeerCube::activateCube() {
    if (inputs_.closing) {
        return;
    }
    if (inputs_.mode == PhoneCubeMode::Sending && pairing_.offeredHeight()) {
        pairing_.withdrawOffer(std::nullopt);
        controls().endInvitationDrag(true);
        refresh();
        return;
    }
    if (const auto offer = incoming()) {
        acceptIncoming(*offer, offerLayout(*offer, now()), QPointF(), offer->record.pull);
        refresh();
    }
}

void PhonePeerCube::returnCube() {
    const auto offer = incoming();
    if (inputs_.closing || !offer) {
        return;
    }
    // The result of the decline tells the controls whether the invitation really ended or the
    // offer still stands.
    controls().endInvitationDrag(pairing_.decline(*offer));
    refresh();
}

// The reveal and the endings.

Task<> PhonePeerCube::reveal(std::optional<QByteArray> key, CancellationToken token) {
    if (inputs_.closing || !key || !incoming()) {
        co_return;
    }
    // Pins this offer, so another one that joins the front of the list does not take its place.
    selectedOffer_ = key;
    parkedSince_ = now();
    const bool continuesHeldPreview = key == visibleHeldPreview_;
    if (!reduceMotion() && !continuesHeldPreview) {
        co_await sleepFor(scheduler_, 0.035, token);
    }
    // insert() reports whether the key is new, so switching back and forth between offers gives
    // the feedback once for each.
    if (announcedOffers_.insert(*key).second) {
        controls().trialLiftFeedback();
    }
    revealedIncoming_ = key;
    if (reduceMotion() || continuesHeldPreview) {
        reveal_.set(1, std::nullopt);
    } else {
        // The jump to 0 puts the cube back at the hidden place; otherwise the second call would
        // animate from 1 to 1 and a second offer would just appear.
        reveal_.set(0, std::nullopt);
        reveal_.set(1, Animation::easeOut(0.28));
    }
    refresh();
}

Task<> PhonePeerCube::animateClose(CancellationToken token) {
    // A close runs once, and a confirmed pairing is left to finishConfirmedPairing(), which
    // dismisses the view itself.
    if (!inputs_.closing || closingPresentation_ || confirmedReceipt()) {
        co_return;
    }
    const double c = cubeWidth();
    auto pose = cubePose(now());
    // A cube without a cue that lies wholly above the view or past its right edge is dropped, so
    // it does not fall back into sight. At 447 with a width of 100 in a view 390 wide, its left
    // side is at 397, and it is dropped.
    if (pose && !pose->cue && (pose->position.y() + c / 2 <= 0 || pose->position.x() - c / 2 >= size().width())) {
        pose.reset();
    }
    const bool sending = inputs_.mode == PhoneCubeMode::Sending;
    // Saved before the grip is reset and the close hook runs, since both can change what these
    // calls return. The drawing and the controls read this copy from here on.
    closingPresentation_ = ClosingPresentation{pose, sending && pairing_.offeredHeight().has_value(), pairing_.issue(),
                                               incoming(), pairing_.offers()};
    drag_.reset();
    bool returned = false;
    const auto offered = pairing_.offeredID();
    if (sending && pose && offered && hooks_.outgoingReturn) {
        // The hook may take the cube over, at its place in the containing space. If it does,
        // nothing is left to animate here and the view is dismissed right away.
        returned = hooks_.outgoingReturn(*offered, frame_.topLeft() + pose->position, pose->width, pose->angle);
    }
    if (const auto offer = closingPresentation_->incoming) {
        pairing_.setVisibleOffer(offer->key());
    }
    abortReleasedCube();
    const auto surface = controls();
    if (sending) {
        surface.setFileDropReady(false);
        surface.endFileHold();
    }
    if (hooks_.close) {
        hooks_.close();
    }
    surface.endInvitationDrag(false);
    surface.trackInvitation(std::nullopt, false);
    changed();
    if (returned) {
        hooks_.dismiss();
        co_return;
    }
    co_await sleepFor(scheduler_, 0.016, token);
    const bool reduced = reduceMotion();
    closingOpacity_.set(0, Animation::easeOut(reduced ? 0.18 : 0.34));
    if (!reduced && pose) {
        // Far enough to end a full cube width below the bottom edge: in a view 800 high with a
        // cube 100 wide at y = 300, the drop is 600 and the centre ends at 900. The wait below
        // covers this drop, which outlasts the 0.34 s fade.
        closingDrop_.set(std::max(c, size().height() + c - pose->position.y()), Animation::easeIn(0.42));
    }
    changed();
    co_await sleepFor(scheduler_, reduced ? 0.18 : 0.42, token);
    hooks_.dismiss();
}

Task<> PhonePeerCube::finishConfirmedPairing(std::optional<QByteArray> id, CancellationToken token) {
    const auto receipt = confirmedReceipt();
    if (!id || !receipt || receipt->id != *id) {
        co_return;
    }
    if (receipt->closeAt) {
        // The other phone's clock says when both close; never more than a second from now.
        const double wait = *receipt->closeAt - scheduler_.clock().unixTime();
        // Limits the wait to between 0 and 1 s: 0.3 s ahead waits 0.3, 5 s ahead waits 1, and a
        // time already past or not a number does not wait.
        co_await sleepFor(scheduler_, std::isnan(wait) ? 0 : std::max(std::min(wait, 1.0), 0.0), token);
    }
    // The model may have moved on during the wait, so the receipt is looked up again before the
    // view fades.
    const auto still = confirmedReceipt();
    if (!still || still->id != *id) {
        co_return;
    }
    const auto surface = controls();
    surface.endInvitationDrag(false);
    surface.trackInvitation(std::nullopt, inputs_.mode == PhoneCubeMode::Receiving);
    const bool reduced = reduceMotion();
    closingOpacity_.set(0, Animation::easeOut(reduced ? 0.18 : 0.36));
    changed();
    co_await sleepFor(scheduler_, 0.56, token);
    hooks_.dismiss();
}

// Plays the end of an offer that did not lead to a pairing. The hook may take back a withdrawn or
// declined cube; otherwise an outgoing cube sinks, and an expired or incoming one slides out over
// the right edge.
Task<> PhonePeerCube::animateDeparture(std::optional<QUuid> id, CancellationToken token) {
    const auto departure = activeDeparture();
    if (inputs_.closing || (drag_ && drag_->incoming) || !id || !departure || departure->id != *id) {
        co_return;
    }
    const double c = cubeWidth();
    const double viewWidth = size().width();
    const Pose pose = departure->pose.value_or(defaultEdgePose(departure->height, c));
    // Uses the time of the grab if the cube is held, as cubePose() does, so the flight begins
    // exactly where the cube was drawn.
    const double startedAt = drag_ ? drag_->startedAt : now();
    const CubeLayout layout = edgeLayout(pose, size(), inputs_.mode, reduceMotion(), secondsParked(startedAt));
    const double w = layout.rect.width();
    const QPointF center = layout.rect.center();
    // Read now, because the offset is cleared before the flight is animated.
    const QPointF moved = offset(now());
    const auto surface = controls();
    const bool sending = inputs_.mode == PhoneCubeMode::Sending;
    if (sending) {
        surface.setFileDropReady(false);
        surface.endFileHold();
    }
    const auto reason = departure->reason;
    if (departure->outgoing && (reason == DepartureReason::Withdrawn || reason == DepartureReason::Declined) &&
        hooks_.outgoingReturn) {
        // A cube that had slid away for the other phone's pull starts from its place past the
        // edge, the same 0.7 widths that cubePose() uses.
        const QPointF point((senderCubeAway_ ? viewWidth + 0.7 * w : center.x() + moved.x()) + frame_.x(),
                            center.y() + moved.y() + frame_.y());
        if (hooks_.outgoingReturn(departure->offerId, point, w, layout.angle)) {
            surface.endInvitationDrag(false);
            surface.trackInvitation(std::nullopt, false);
            hooks_.dismiss();
            co_return;
        }
    }
    // Three starting points: a released cube flies from where the hook had it, converted back to
    // the view's coordinates; a flight begun by cancelIncomingGrip() goes on; otherwise a cube
    // that was in sight starts from its drawn place. A cube that was out of sight gets no flight.
    if (const auto taken = abortReleasedCube()) {
        startFlight(taken->center - frame_.topLeft(), taken->width, taken->angle);
    } else if (!flight_ && ((departure->outgoing && !senderCubeAway_) || revealedIncoming_ == departure->offerId)) {
        startFlight(center + moved, w, layout.angle);
    }
    drag_.reset();
    setOffset({});
    acceptedOffer_.reset();
    surface.endInvitationDrag(false);
    changed();
    if (departure->outgoing && reason != DepartureReason::Expired) {
        co_await sinkOutgoingCube(w, reason == DepartureReason::NoNearbyPhones, token);
        co_return;
    }
    const bool reduced = reduceMotion();
    closingOpacity_.set(0, Animation::easeOut(reduced ? 0.18 : 0.34));
    changed();
    // With an issue to show, the view stays 0.56 s longer at the end instead of 0.24.
    const double lastWait = pairing_.issue() ? 0.56 : 0.24;
    if (!flight_) {
        surface.trackInvitation(std::nullopt, false);
        co_await sleepFor(scheduler_, lastWait, token);
        hooks_.dismiss();
        co_return;
    }
    co_await sleepFor(scheduler_, 0.02, token);
    if (reduced) {
        flightOpacity_.set(0, Animation::easeOut(0.18));
    } else {
        const auto move = Animation::easeInOut(0.32);
        // Straightens the cube and carries it a full width past the edge, back at the height where
        // the offer was parked.
        flightX_.set(viewWidth + w, move);
        flightY_.set(center.y(), move);
        flightWidth_.set(w, move);
        flightAngle_.set(0, move);
    }
    changed();
    co_await sleepFor(scheduler_, reduced ? 0.18 : 0.32, token);
    surface.trackInvitation(std::nullopt, false);
    co_await sleepFor(scheduler_, lastWait, token);
    hooks_.dismiss();
}

// Ends an outgoing offer by letting its cube fall out of the view. With reduced motion the cube
// fades in place, and without a flight only the scrim fades.
Task<> PhonePeerCube::sinkOutgoingCube(double width, bool drifting, CancellationToken token) {
    controls().trackInvitation(std::nullopt, false);
    co_await sleepFor(scheduler_, 0.02, token);
    const bool reduced = reduceMotion();
    if (reduced) {
        if (flight_) {
            flightOpacity_.set(0, Animation::easeOut(0.18));
        }
        closingOpacity_.set(0, Animation::easeOut(0.18));
    } else if (!flight_) {
        closingOpacity_.set(0, Animation::easeOut(0.26));
    } else {
        const double viewWidth = size().width();
        // Drifts left when no nearby phone was found, by 0.9 cube widths but at most 0.42 of the
        // view: a cube 100 wide in a view 390 wide drifts 90, as 163.8 is the larger.
        const double dx = drifting ? -std::min(0.9 * width, 0.42 * viewWidth) : 0;
        // Measured from the cube's present height, so it ends a cube width below the bottom edge
        // wherever it starts, and falls at least one width.
        const double dy = std::max(width, size().height() + width - flightY_.value(now()));
        // cubePose() adds this displacement over 0.56 s, the same time as the fade and the wait
        // before the view is dismissed.
        flight_->fall = Fall{now(), QPointF(dx, dy)};
        closingOpacity_.set(0, Animation::easeIn(0.56));
    }
    changed();
    co_await sleepFor(scheduler_, reduced ? 0.18 : 0.56, token);
    hooks_.dismiss();
}

} // namespace tavrin::cube
