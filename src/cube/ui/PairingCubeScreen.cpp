/*
 * Runs the pairing cube screen by joining a gesture model, the shared root and the frame clock.
 * Touches go to the model, whose hooks pass releases and previews on to the root. Changes in the
 * model, the frame or the root wake the clock; draw() then picks the content, works out card and
 * cues, and emits drawn() so that QML reads the getters again. The model exists just while the
 * screen is presented, so the touch callbacks, which outlive it, test for it first.
 */
#include "PairingCubeScreen.h"

#include "ArtworkSource.h"
#include "platform/runtime/Log.h"

#include <QVariantMap>
#include <algorithm>

namespace tavrin::cube {

namespace {

constexpr double kBackdrop = 0.62;
const auto kBackdropFade = animation::Animation::easeOut(0.71);
const auto kEdgeFollow = animation::Animation::easeOut(0.075);
// The accessibility actions hand the cube over as if it were let go this far into the side.
constexpr double kAccessiblePull = 0.84;

const Logger& log() {
    static const Logger logger("local.tavrin-vask", "PairingCube");
    return logger;
}

const char* sideName(PairingCubeSide side) { return side == PairingCubeSide::Mac ? "Mac" : "iPhone"; }

} // namespace

// Members are built in the header's order: services_ takes over the argument first, and labels_
// exists before the two hints that receive it. The initializers after the move must read
// services_, not the emptied argument.
PairingCubeScreen::PairingCubeScreen(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)), macHint_(services_.scheduler, labels_, false),
      phoneHint_(services_.scheduler, labels_, true),
      touches_(services_.scheduler,
               touches::PhotoTouches{
                   {},
                   [this](const touches::PhotoGestureEvent& event) {
                       if (gestures_) {
                           gestures_->handleDownwardSwipe(event, frame_, width());
                       }
                   },
                   [] { return true; },
                   [this](QPointF) { return gestures_ && gestures_->canHold(); },
                   [this](const touches::PhotoGestureEvent& event) {
                       if (gestures_) {
                           gestures_->handleHold(event, frame_, width() * PairingCubeGestures::kHeldScale);
                       }
                   }}),
      backdrop_(services_.scheduler), edgeX_(services_.scheduler), edgeY_(services_.scheduler),
      returnedCube_(services_.scheduler,
                    [this](std::optional<QUuid> trial, CancellationToken token) {
                        return landReturned(trial, std::move(token));
                    }),
      frames_(services_.frames.subscribe(animation::FrameClock::kSixtyHertz, [this](double now) {
          // Drawing comes before the question whether to go on, because isAnimating() looks at the
          // content_ this frame has just chosen.
          draw(now);
          return isAnimating(now);
      })) {
    // Members are destroyed before the QObject base, so each hint has left the child list by the
    // time the base deletes its children, and none is deleted twice.
    macHint_.setParent(this);
    phoneHint_.setParent(this);
}

PairingCubeScreen::~PairingCubeScreen() = default;

// The callbacks hold the root by reference and the screen by pointer. Both must outlive the model
// that gets them, including a retired one that waits for its deletion.
PairingCubeHooks PairingCubeScreen::hooks() {
    CubeScreenRoot& root = services_.root;
    return {services_.controls,
            [&root](PairingCubeSide side) { return root.takes(side); },
            [&root](PairingCubeSide side, const Pose& pose, double pull) {
                const bool taken = root.connect(side, pose, pull);
                log().info("Pairing cube released on the {} side, {}", sideName(side), taken ? "taken" : "refused");
                return taken;
            },
            [&root] { root.warmDiscovery(); },
            [&root](std::optional<PairingCubeSide> side, double pull, std::optional<Pose> pose) {
                root.trackPreview(side, pull, pose);
            },
            [&root] {
                log().info("Pairing cube put away");
                root.dismiss();
            },
            [this] { return reduceMotion(); },
            [this] { return hasArtwork(); }};
}

QString PairingCubeScreen::artwork() const { return artworkSource(services_.artwork); }

// Showing builds a fresh model, so no gesture state carries over from the last showing; hiding
// detaches the model and puts it aside. presented() is simply whether gestures_ is set, which is
// why a repeated call with the same value returns early.
void PairingCubeScreen::setPresented(bool presented) {
    if (presented == this->presented()) {
        return;
    }
    if (presented) {
        gestures_ = std::make_unique<PairingCubeGestures>(services_.scheduler, hooks(), services_.aspect);
        readyTold_ = false;
        toldIssue_.reset();
        gestures_->onChanged = [this] {
            // The target is 0 until the fade has begun, so this starts it once per showing,
            // however often the model reports a change.
            if (gestures_ && gestures_->cubeArrived() && backdrop_.target() == 0) {
                backdrop_.set(kBackdrop, reduceMotion() ? std::nullopt : std::optional(kBackdropFade));
            }
            if (gestures_ && gestures_->arrowReady() && !readyTold_) {
                readyTold_ = true;
                log().info("Pairing cube ready to be held");
            }
            wake();
        };
        // The last showing may have left the backdrop at 0.62, so it goes back to 0 without a fade
        // before the model appears.
        backdrop_.set(0, std::nullopt);
        gestures_->appear();
        log().info("Pairing cube shown");
        // With the old trial forgotten, followTrial() takes one that is already under way as new
        // and starts its flight and landing again if its stage calls for them.
        trial_.reset();
        followTrial();
        followEdgePose();
    } else {
        // Cleared first, so that what disappear() changes in the model no longer calls back into
        // the closing screen.
        gestures_->onChanged = {};
        gestures_->disappear();
        retired_ = std::move(gestures_);
        retire_ = services_.scheduler.after(0, [this] { retired_.reset(); });
        returnedCube_.disappear();
        // draw() returns early without a model and would never clear the cues, so they are cleared
        // here.
        macHint_.update(std::nullopt, 0, 0, false);
        phoneHint_.update(std::nullopt, 0, 0, false);
    }
    Q_EMIT presentedChanged();
    wake();
}

void PairingCubeScreen::refresh() {
    if (!presented()) {
        return;
    }
    // A hand-over that failed here shows its problem under the fresh cube; the log says it once.
    const auto issue = services_.root.macCubeIssue();
    if (issue && issue != toldIssue_) {
        log().info("Pairing cube issue: {}", *issue);
    }
    // Stored even when there is no issue, so the same problem is logged again if it clears and
    // comes back.
    toldIssue_ = issue;
    followTrial();
    followEdgePose();
    wake();
}

void PairingCubeScreen::enterBackground() {
    if (gestures_) {
        gestures_->enterBackground();
    }
}

void PairingCubeScreen::setFrame(const QRectF& frame) {
    if (frame == frame_) {
        return;
    }
    frame_ = frame;
    followEdgePose();
    Q_EMIT frameChanged();
    wake();
}

// Asks the clock for frames again after a change; the subscription's callback then keeps them
// coming while isAnimating() holds.
void PairingCubeScreen::wake() {
    frames_.wake();
}

// The desktop sends the cube back: once it comes, the root flies it in, then saves and lands it.
void PairingCubeScreen::followTrial() {
    std::optional<link::PhoneTrial> trial = services_.root.phoneTrial();
    if (trial == trial_) {
        return;
    }
    trial_ = std::move(trial);
    using Stage = link::PhoneTrial::Stage;
    // The flight may start while the trial is still on the Mac, as soon as it carries a return
    // edge pose. Landing waits for the Returned stage.
    if (trial_ && (trial_->stage == Stage::Returned || (trial_->stage == Stage::OnMac && trial_->returnEdgePose))) {
        flyMacCube(*trial_);
    }
    // The trial's id is the task's key just in the Returned stage. Otherwise the key is empty, and
    // landReturned() ends at once for an empty one.
    returnedCube_.update(trial_ && trial_->stage == Stage::Returned ? std::optional(trial_->id) : std::nullopt);
}

void PairingCubeScreen::flyMacCube(const link::PhoneTrial& trial) {
    if (frame_.isEmpty()) {
        return;
    }
    // The frame's window corner goes in here, so the start is in the same coordinates as the
    // frame_ passed along with it. followEdgePose() passes a zero corner instead, for a card drawn
    // inside the screen.
    const CubeCard start = edgeCard(trial, std::nullopt, frame_.topLeft(), frame_.size(), width(), reduceMotion());
    services_.root.startMacFlight(trial, start.center, width(), start.angle, frame_);
}

Task<> PairingCubeScreen::landReturned(std::optional<QUuid> id, CancellationToken token) {
    const std::optional<link::PhoneTrial> trial = services_.root.phoneTrial();
    // The trial is read afresh and checked against the key, since it may have been replaced or
    // moved to another stage since the task was asked for.
    if (!id || !trial || trial->id != *id || trial->stage != link::PhoneTrial::Stage::Returned) {
        co_return;
    }
    // followTrial() has usually asked for this flight already, unless the frame was empty then, so
    // startMacFlight() can get the same trial twice.
    flyMacCube(*trial);
    // The trial is a copy in the coroutine's own frame, so it stays valid while this waits, even
    // if the root changes its trial.
    co_await services_.root.landReturnedCube(*trial, services_.artwork, services_.aspect, std::move(token));
}

void PairingCubeScreen::followEdgePose() {
    const std::optional<link::TrialEdgePose> live = services_.root.trialEdgePose();
    if (!trial_ || frame_.isEmpty()) {
        return;
    }
    const CubeCard target = edgeCard(*trial_, live, {0, 0}, frame_.size(), width(), reduceMotion());
    // The move is eased when a known pose gives way to a different one. The first pose has nothing
    // to ease from and is taken at once, as is each pose under reduced motion.
    const bool follows = edgePose_ && live != edgePose_ && !reduceMotion();
    edgePose_ = live;
    edgeX_.set(target.center.x(), follows ? std::optional(kEdgeFollow) : std::nullopt);
    edgeY_.set(target.center.y(), follows ? std::optional(kEdgeFollow) : std::nullopt);
}

void PairingCubeScreen::draw(double time) {
    // Backdrop and fall offset are worked out in their getters at this time, so what QML reads
    // after drawn() belongs to the same moment as the card.
    drawnAt_ = time;
    if (!gestures_) {
        return;
    }
    const bool motionReduced = reduceMotion();
    const CubeSceneFacts facts{trial_, services_.root.trialEdgePose(), services_.root.macCubeInFlight(), motionReduced};
    content_ = cubeContent(facts, gestures_->departure(), time);
    const double w = width();
    std::optional<CueHint> macCue;
    std::optional<CueHint> phoneCue;
    switch (content_) {
    case CubeContent::Interactive: {
        card_ = suspendedCube(*gestures_, frame_.size(), services_.aspect, time, motionReduced);
        // A cue needs a cube that is ready, an artwork, and a root that takes its side. If the
        // root takes just the Mac, phoneCue stays empty.
        if (gestures_->arrowReady() && hasArtwork()) {
            if (macAvailable()) {
                macCue = cueToward(PairingCubeSide::Mac, *gestures_, frame_, services_.aspect, time);
            }
            if (phoneAvailable()) {
                phoneCue = cueToward(PairingCubeSide::Phone, *gestures_, frame_, services_.aspect, time);
            }
        }
        break;
    }
    case CubeContent::Departure:
        // This relies on cubeContent() choosing Departure solely when the model has one, as the
        // optional is read unchecked.
        card_ = departureCard(*gestures_->departure(), w, time);
        break;
    case CubeContent::EdgeCard:
        card_ = CubeCard{{edgeX_.value(time), edgeY_.value(time)}, w, 1, motionReduced ? 0.0 : -8.0, 0.21, 13};
        break;
    // card_ is left alone here, so the card getters go on giving the last card and content has to
    // tell QML what to show.
    case CubeContent::MacProgress:
    case CubeContent::Nothing:
        break;
    }
    // Both hints are updated for each content, so on leaving Interactive they get an empty cue.
    macHint_.update(macCue, frame_.width(), time, motionReduced);
    phoneHint_.update(phoneCue, frame_.width(), time, motionReduced);
    Q_EMIT drawn();
}

bool PairingCubeScreen::isAnimating(double time) const {
    if (!gestures_) {
        return false;
    }
    // Under reduced motion a held cube does not keep the clock running by itself; a new frame then
    // comes from a wake() when the model changes.
    const bool heldStill = reduceMotion() && gestures_->held();
    return (gestures_->isAnimating(time) && !heldStill) || backdrop_.isAnimating(time) ||
           edgeX_.isAnimating(time) || edgeY_.isAnimating(time) || macHint_.isAnimating(time) ||
           phoneHint_.isAnimating(time) || content_ == CubeContent::Departure;
}

// The text is withheld, not dropped: the root still has the issue, and it shows again once the
// cube is let go and the content is Interactive.
QString PairingCubeScreen::issue() const {
    if (content_ != CubeContent::Interactive || held()) {
        return {};
    }
    return services_.root.macCubeIssue().value_or(QString());
}

QVariantList PairingCubeScreen::targets() const {
    QVariantList list;
    for (const link::MacCubeTarget& target : services_.root.macCubeTargets()) {
        // chooseTarget() gets this text back, and QUuid::fromString() reads it without braces as
        // well.
        list.append(QVariantMap{{QStringLiteral("id"), target.id.toString(QUuid::WithoutBraces)},
                                {QStringLiteral("name"), target.name}});
    }
    return list;
}

QString PairingCubeScreen::waitingText() const {
    return trial_ ? macWaitingText(*trial_) : QStringLiteral("Looking for nearby Macs…");
}

void PairingCubeScreen::closeSetup() { services_.root.dismiss(); }

void PairingCubeScreen::connectMac() { connectForAccessibility(PairingCubeSide::Mac); }

void PairingCubeScreen::connectPhone() { connectForAccessibility(PairingCubeSide::Phone); }

// Skips the gesture model and gives the root a made-up pose, upright and halfway along the side.
void PairingCubeScreen::connectForAccessibility(PairingCubeSide side) {
    if (!services_.root.takes(side)) {
        return;
    }
    Pose pose;
    pose.y = 0.5;
    pose.fraction = 0.5;
    // The limits keep the pose usable whatever the layout gives: a width of 0 becomes 1, and an
    // aspect of 10 becomes 8.
    pose.width = std::clamp(width(), 1.0, 1024.0);
    pose.aspect = std::clamp(services_.aspect, 0.25, 8.0);
    pose.angle = 0;
    services_.root.connect(side, pose, kAccessiblePull);
}

void PairingCubeScreen::chooseTarget(const QString& id) {
    const QUuid target = QUuid::fromString(id);
    // Text that is no UUID parses to a null one and is ignored.
    if (target.isNull()) {
        return;
    }
    services_.root.selectMacCubeTarget(target);
}

} // namespace tavrin::cube
