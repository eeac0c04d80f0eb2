/*
 * Shows the cube that goes from one phone to another, on the sending or the receiving side.
 * refresh() asks the inputs callback whether a cube is wanted and then makes, updates or retires
 * the PhonePeerCube model. Pans and choices go into that model, its onChanged wakes the frame
 * clock, and draw() copies its pose, grip frame and cues into fields for QML before emitting
 * drawn(). Frame and scene state are kept by the screen itself, so a model made later starts with
 * the current ones. Failures are followed apart from the model and can show without a cube.
 */
#include "PhonePeerCubeScreen.h"

#include "ArtworkSource.h"
#include "platform/runtime/Log.h"

#include <algorithm>
#include <cmath>

namespace tavrin::cube {

namespace {

// A drag of the parked cube begins once the finger moved this far.
constexpr double kSenderDragDistance = 7;
// The receiving phone's hint follows a pull this long.
constexpr double kHintPullTravel = 55;

const Logger& log() {
    static const Logger logger("local.tavrin-vask", "PhoneCube");
    return logger;
}

// The cube knows fewer states than the recognizer: a failed pan counts as cancelled, and Possible
// falls through to Changed. Without a default label the compiler can warn when a new state is left
// out.
PhonePeerCube::PanState panState(gestures::GestureState state) {
    switch (state) {
    case gestures::GestureState::Began:
        return PhonePeerCube::PanState::Began;
    case gestures::GestureState::Ended:
        return PhonePeerCube::PanState::Ended;
    case gestures::GestureState::Cancelled:
    case gestures::GestureState::Failed:
        return PhonePeerCube::PanState::Cancelled;
    case gestures::GestureState::Possible:
    case gestures::GestureState::Changed:
        break;
    }
    return PhonePeerCube::PanState::Changed;
}

} // namespace

// The two pans differ in their start: the receiving side's has a minimum distance of 0, while the
// parked cube waits for 7, which leaves room for a tap. As in the header's order, services_ must
// be filled before the members that use its scheduler.
PhonePeerCubeScreen::PhonePeerCubeScreen(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)), receivingHint_(services_.scheduler, labels_, false),
      incomingTouches_(services_.scheduler, 0,
                       [this](gestures::GestureState state, QPointF translation, QPointF) {
                           incomingPan(state, translation);
                       }),
      senderTouches_(services_.scheduler, kSenderDragDistance,
                     [this](gestures::GestureState state, QPointF translation, QPointF location) {
                         senderPan(state, translation, location);
                     }),
      waitingOpacity_(services_.scheduler, 1),
      frames_(services_.frames.subscribe(animation::FrameClock::kSixtyHertz, [this](double now) {
          draw(now);
          return isAnimating(now);
      })) {
    // The parent does not own these members: they are destroyed before the QObject base and leave
    // its child list by then, so they are not deleted twice.
    receivingHint_.setParent(this);
    incomingTouches_.setParent(this);
    senderTouches_.setParent(this);
}

PhonePeerCubeScreen::~PhonePeerCubeScreen() = default;

QString PhonePeerCubeScreen::artwork() const { return artworkSource(services_.artwork); }

void PhonePeerCubeScreen::refresh() {
    // Comes before the inputs are looked at, so a failure is still told when the same change takes
    // the cube away.
    followFailure();
    const auto wanted = services_.inputs ? services_.inputs() : std::nullopt;
    if (!wanted) {
        retire();
        return;
    }
    if (!cube_) {
        present(*wanted);
        return;
    }
    // The copy is refreshed along with the model because cubeDraggable() reads the closing flag
    // from it.
    inputs_ = *wanted;
    cube_->setInputs(inputs_);
    cube_->refresh();
}

// An empty string stands for no failure, so a missing callback, an empty optional and an empty
// text all come out alike. The signal goes out just when the text changes.
void PhonePeerCubeScreen::followFailure() {
    const QString failure = services_.failure ? services_.failure().value_or(QString()) : QString();
    if (failure == failure_) {
        return;
    }
    failure_ = failure;
    if (!failure_.isEmpty()) {
        log().info("Phone pairing failed: {}", failure_);
    }
    Q_EMIT failureChanged();
}

void PhonePeerCubeScreen::dismissFailure() {
    if (failure_.isEmpty()) {
        return;
    }
    log().info("Phone pairing failure answered");
    if (services_.dismissFailure) {
        services_.dismissFailure();
    }
    // The text is not cleared directly but read again from the service, so it goes away once the
    // service no longer reports the failure.
    followFailure();
}

void PhonePeerCubeScreen::present(const PhonePeerCube::Inputs& inputs) {
    inputs_ = inputs;
    PhoneCubeHooks hooks = services_.hooks;
    // The wrapper goes into a local copy of the hooks and captures the original dismiss by value.
    // services_.hooks stays as it was, so wrappers don't pile up from one showing to the next.
    hooks.dismiss = [dismiss = services_.hooks.dismiss] {
        log().info("Phone cube view ended");
        if (dismiss) {
            dismiss();
        }
    };
    cube_ = std::make_unique<PhonePeerCube>(services_.scheduler, services_.pairing, std::move(hooks));
    toldParked_ = false;
    toldRevealed_.reset();
    // Set before appear(), so that changes made while appearing already wake the clock.
    cube_->onChanged = [this] { wake(); };
    log().info("Phone cube shown {}", sending() ? "sending" : "receiving");
    cube_->appear(inputs_, frame_);
    // The scene may have changed state while there was no cube to tell, so the stored value is
    // passed on now.
    cube_->setSceneActive(sceneActive_);
    Q_EMIT presentedChanged();
    wake();
}

void PhonePeerCubeScreen::retire() {
    if (!cube_) {
        return;
    }
    // Detached first, so disappear() can't wake a screen that is losing its cube.
    cube_->onChanged = {};
    cube_->disappear();
    retired_ = std::move(cube_);
    // The way here may lead through the cube's own dismiss hook, so the cube is left alive until
    // the scheduler's next call and not deleted under a running method.
    retire_ = services_.scheduler.after(0, [this] { retired_.reset(); });
    // draw() stops early without a cube and would leave the last values standing. They are emptied
    // here, and drawn() is emitted by hand so that QML reads them again.
    pose_.reset();
    gripFrame_ = {};
    waiting_ = {};
    waitingExiting_.reset();
    receivingHint_.update(std::nullopt, 0, 0, false);
    Q_EMIT presentedChanged();
    Q_EMIT drawn();
}

void PhonePeerCubeScreen::setSceneActive(bool active) {
    sceneActive_ = active;
    if (cube_) {
        cube_->setSceneActive(active);
    }
}

void PhonePeerCubeScreen::setFrame(const QRectF& frame) {
    if (frame == frame_) {
        return;
    }
    frame_ = frame;
    if (cube_) {
        cube_->setFrame(frame_);
    }
    Q_EMIT frameChanged();
    wake();
}

// Dragging needs a cube on the sending side that is accessible, not closing and not already held
// as a preview.
bool PhonePeerCubeScreen::cubeDraggable() const {
    return cube_ && sending() && !inputs_.closing && cube_->cubeAccessible() && !cube_->isHeldPreview();
}

void PhonePeerCubeScreen::incomingPan(gestures::GestureState state, QPointF translation) {
    if (cube_) {
        cube_->handleIncomingPan(panState(state), translation);
        // The pan moves the cube without a running animation, so a frame has to be asked for.
        wake();
    }
}

void PhonePeerCubeScreen::senderPan(gestures::GestureState state, QPointF translation, QPointF location) {
    if (!cube_) {
        return;
    }
    // Began and Changed take the same path, since the translation is measured from where the
    // finger went down and needs no separate start. Possible returns without a wake, as nothing
    // has moved yet.
    switch (state) {
    case gestures::GestureState::Began:
    case gestures::GestureState::Changed:
        cube_->senderDragChanged(translation, location);
        break;
    case gestures::GestureState::Ended:
        cube_->senderDragEnded(translation);
        break;
    case gestures::GestureState::Cancelled:
    case gestures::GestureState::Failed:
        // Asked before the cancel, which may end the grip and with it the reason to log.
        if (cube_->gripping()) {
            log().info("Phone cube hold cancelled");
        }
        cube_->senderDragCancelled();
        break;
    case gestures::GestureState::Possible:
        return;
    }
    wake();
}

void PhonePeerCubeScreen::draw(double time) {
    drawnAt_ = time;
    if (!cube_) {
        return;
    }
    pose_ = cube_->cubePose(time);
    // While the cube is gripped the frame keeps its last value, so it does not move along with the
    // cube under the finger.
    if (!cube_->gripping()) {
        gripFrame_ = cube_->incomingGripFrame();
    }
    tellWhereTheCubeRests();
    updateCues(time);
    Q_EMIT drawn();
}

// Once per parked cube, and once per revealed cube that may be gripped, where it rests in the window,
// for whoever drives the window.
void PhonePeerCubeScreen::tellWhereTheCubeRests() {
    const auto rests = cube_->restingCenter();
    if (!rests || frame_.isEmpty()) {
        return;
    }
    // The resting centre is relative to the screen, so a cube at (100, 200) in a frame whose
    // corner is (0, 50) is told as (100, 250).
    const QPointF at = *rests + frame_.topLeft();
    if (sending() && !toldParked_) {
        toldParked_ = true;
        log().info("Phone cube parked at {}, {}", int(std::lround(at.x())), int(std::lround(at.y())));
    } else if (!sending() && cube_->revealedIncoming() && cube_->revealedIncoming() != toldRevealed_ &&
               !cube_->incomingGripFrame().isEmpty()) {
        // Keeps which cube was told, so a different one is told anew. With an empty grip frame
        // this isn't reached, and a later frame tries again.
        toldRevealed_ = cube_->revealedIncoming();
        log().info("Phone cube revealed at {}, {}", int(std::lround(at.x())), int(std::lround(at.y())));
    }
}

void PhonePeerCubeScreen::updateCues(double time) {
    // The conditional yields a temporary copy of the cue, or an empty one without a pose, and
    // binding it to the reference keeps it alive to the end of the method.
    const auto& cue = pose_ ? pose_->cue : std::nullopt;
    std::optional<CueHint> hint;
    if (cue && cue->kind == PhoneCubeCue::Kind::Receiving) {
        TrialHintShape shape;
        const QSizeF cubeSize(pose_->width, pose_->width / kPhoneCubeAspect);
        shape.origin = receivingCueOrigin(pose_->position, cubeSize, pose_->angle);
        // The hint ends 16 short of the resting origin, within limits: an origin of 150 gives 134,
        // one of 30 gives 40 and one of 250 gives 180.
        shape.length = std::clamp(cue->restingOriginX - 16, 40.0, 180.0);
        shape.rightward = false;
        shape.lines = {QStringLiteral("Pull me to open"), QStringLiteral("%1 Tavrin").arg(cue->name)};
        shape.curvesDown = true;
        // A pull to the left has a negative x, hence the sign: -27.5 gives 0.5, -55 or beyond
        // gives 1, and a move to the right stays at 0.
        shape.motion = HintMotion{HintMotion::Kind::AlongPullArc,
                                  std::clamp(-cube_->dragOffset(time).x() / kHintPullTravel, 0.0, 1.0)};
        // Once pairing completes the hint runs on along its arc and fades.
        hint = CueHint{shape, QRectF(QPointF(0, 0), frame_.size()), cue->exiting};
    }
    receivingHint_.update(hint, frame_.width(), time, reduceMotion());

    if (cue && cue->kind == PhoneCubeCue::Kind::Waiting) {
        waiting_ = waitingLabel(pose_->position, pose_->width, frame_.width());
        // waitingExiting_ is empty while no label shows. A label's first frame therefore sets its
        // opacity at once, and just a later change of the flag fades it, unless motion is reduced.
        if (waitingExiting_ != cue->exiting) {
            const bool animates = waitingExiting_.has_value() && !reduceMotion();
            waitingExiting_ = cue->exiting;
            waitingOpacity_.set(cue->exiting ? 0 : 1,
                                animates ? std::optional(animation::Animation::easeOut(0.18)) : std::nullopt);
        }
    } else {
        waiting_ = {};
        // Emptied so that the next label starts at its own opacity and does not fade from what the
        // last one left.
        waitingExiting_.reset();
    }
}

bool PhonePeerCubeScreen::isAnimating(double time) const {
    return cube_ && (cube_->isAnimating(time) || receivingHint_.isAnimating(time) || waitingOpacity_.isAnimating(time));
}

QString PhonePeerCubeScreen::issue() const {
    return cube_ ? cube_->issueText().value_or(QString()) : QString();
}

QStringList PhonePeerCubeScreen::offerNames() const {
    QStringList names;
    if (cube_) {
        for (const auto& entry : cube_->offerPicker()) {
            names.append(entry.name);
        }
    }
    return names;
}

// The position counts in the same offerPicker() order that offerNames() lists, so both must keep
// reading that list. It is -1 without a cube or when the shown offer isn't listed.
int PhonePeerCubeScreen::offerIndex() const {
    if (!cube_) {
        return -1;
    }
    const auto entries = cube_->offerPicker();
    const auto shown = cube_->shownOfferKey();
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const PhonePeerCube::PickerEntry& entry) { return entry.key == shown; });
    return found == entries.end() ? -1 : static_cast<int>(found - entries.begin());
}

QStringList PhonePeerCubeScreen::chooserNames() const {
    QStringList names;
    if (cube_) {
        for (const auto& phone : cube_->nearbyChoices()) {
            names.append(phone.name);
        }
    }
    return names;
}

void PhonePeerCubeScreen::pickOffer(int index) {
    if (!cube_) {
        return;
    }
    const auto entries = cube_->offerPicker();
    // The index comes from a list drawn earlier, so it is checked against the present one; -1 or
    // one past the end is ignored.
    if (index >= 0 && index < static_cast<int>(entries.size())) {
        cube_->pickOffer(entries[static_cast<std::size_t>(index)].key);
    }
}

void PhonePeerCubeScreen::chooseNearby(int index) {
    if (!cube_) {
        return;
    }
    // Copied: the choice changes the list it came from.
    const auto choices = cube_->nearbyChoices();
    if (index >= 0 && index < static_cast<int>(choices.size())) {
        log().info("Phone chosen for the cube");
        cube_->chooseNearbyPhone(choices[static_cast<std::size_t>(index)]);
    }
}

void PhonePeerCubeScreen::cancelChooser() {
    if (cube_) {
        cube_->cancelNearbyPicker();
    }
}

// Unlike a pan this doesn't wake the clock itself; a redraw for it comes through the onChanged
// that present() set.
void PhonePeerCubeScreen::activateCube() {
    if (cube_) {
        cube_->activateCube();
    }
}

void PhonePeerCubeScreen::returnCube() {
    if (cube_) {
        cube_->returnCube();
    }
}

} // namespace tavrin::cube
