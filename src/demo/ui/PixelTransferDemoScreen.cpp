/*
 * Runs the demo screen, from input to the scene handed to the feed. Drags, sendThroughTavrin() and
 * the scripted gesture all go through moveCube() and releaseCube(), which change the state, drive
 * the haptics and start the timers that end a flight. They finish in stateChanged(), which draws
 * at once and wakes the frame clock while something moves. Nothing is drawn while the screen is
 * not presented or the scene is inactive, but a running transfer's timers go on.
 */
#include "demo/ui/PixelTransferDemoScreen.h"

#include "demo/DemoGeometry.h"
#include "surface/Easing.h"

#include <QImage>
#include <algorithm>
#include <cmath>

namespace tavrin::demo {

namespace {

// The scripted gesture: a pause, then the cube from the centre to x = 17 in 32 steps of 20 ms, a rest,
// and the release.
constexpr double kScriptStartDelay = 0.4;
constexpr int kScriptSteps = 32;
constexpr double kScriptStepInterval = 0.02;
constexpr double kScriptEndX = 17;
constexpr double kScriptRest = 0.32;

} // namespace

// Gives no value when the argument is absent, is not a number or lies outside the allowed range,
// and callers then keep the current duration.
std::optional<double> DemoLaunch::duration() const {
    if (!argument) {
        return std::nullopt;
    }
    bool ok = false;
    const double seconds = argument->toDouble(&ok);
    if (!ok || !(seconds >= DemoState::kShortestDuration && seconds <= DemoState::kLongestDuration)) {
        return std::nullopt;
    }
    return seconds;
}

PixelTransferDemoScreen::PixelTransferDemoScreen(Services services, QObject* parent)
    : ui::GestureHandler(parent), services_(std::move(services)), haptics_(services_.haptics, services_.scheduler.clock()),
      dropImpact_(services_.haptics.makeImpactFeedback(haptics::ImpactFeedback::Style::heavy)),
      landingImpact_(services_.haptics.makeImpactFeedback(haptics::ImpactFeedback::Style::light)),
      pan_(gestures_.add<gestures::PanRecognizer>(kMinimumDragDistance)) {
    // A drag counts only if it starts on the cube's card while that card is shown.
    pan_.shouldReceive = [this](QPointF position) { return dragTargetShown() && dragTarget().contains(position); };
    pan_.onAction = [this](const gestures::GestureRecognizer&) { follow(pan_); };
    // Draws one frame and reports whether anything still moves; stateChanged() wakes the clock
    // when motion starts again.
    frames_ = services_.frames.subscribe(animation::FrameClock::kSixtyHertz, [this](double time) {
        draw(time);
        return animating();
    });
    // following_ is the connection's context object, so the connection ends when it is destroyed.
    QObject::connect(&services_.environment, &ui::Environment::changed, &following_, [this] { followScene(); });
}

PixelTransferDemoScreen::~PixelTransferDemoScreen() { haptics_.stop(); }

void PixelTransferDemoScreen::setPresented(bool presented) {
    if (presented == presented_) {
        return;
    }
    presented_ = presented;
    // Each presentation is a new screen: its state, its slider and its scripted gesture start afresh.
    reset();
    // Made on the first presentation and kept for later ones. This must happen before
    // stateChanged(), because draw() dereferences chips_.
    if (presented_ && !chips_) {
        chips_ = DemoChips::fromArtwork(services_.artwork ? QImage(*services_.artwork) : QImage());
    }
    // Makes followScene() see an active scene as newly active, so the haptics are prepared and the
    // scripted gesture can start for this presentation.
    wasActive_ = false;
    Q_EMIT presentedChanged();
    followScene();
    stateChanged();
}

// The timers are cancelled before the state is replaced, since a late callback would otherwise end
// a flight in the new state.
void PixelTransferDemoScreen::reset() {
    hapticsLoop_.cancel();
    landing_.cancel();
    transferEnd_.cancel();
    returnEnd_.cancel();
    scriptedGesture_.cancel();
    hapticsFollow_.reset();
    haptics_.stop();
    gestures_.cancelAll();
    state_ = DemoState{};
    fragments_ = ArtworkFragments{};
    ranScriptedGesture_ = false;
}

void PixelTransferDemoScreen::setStageSize(const QSizeF& size) {
    if (size == stage_) {
        return;
    }
    stage_ = size;
    Q_EMIT stageSizeChanged();
    stateChanged();
    followScene();
}

bool PixelTransferDemoScreen::sceneActive() const {
    return services_.environment.scenePhase() == ui::Environment::ScenePhase::Active;
}

void PixelTransferDemoScreen::followScene() {
    if (!presented_) {
        return;
    }
    const bool active = sceneActive();
    // Acts only when the scene turns active or inactive, so repeated environment signals do not
    // restart anything.
    if (active == wasActive_) {
        return;
    }
    wasActive_ = active;
    if (active) {
        if (haptics_.supportsHaptics()) {
            haptics_.liftImpact().prepare();
            haptics_.runningEngine();
        }
        playScriptedGesture();
    } else {
        // A running transfer goes on; the cube in hand is let go without a flight.
        scriptedGesture_.cancel();
        gestures_.cancelAll();
        // Cancelling the pan can reach releaseCube() and start a return flight. The grab is
        // therefore dropped, and the return timer cancelled, only after cancelAll().
        state_.dropGrab();
        returnEnd_.cancel();
        haptics_.stop();
    }
    stateChanged();
}

void PixelTransferDemoScreen::setSimulatedDuration(double seconds) {
    // NaN has to be refused here because std::clamp would let it through.
    if (durationLocked() || !std::isfinite(seconds)) {
        return;
    }
    // Keeps the value in range and rounds it to tenths: 2.34 becomes 2.3. Moves within the same
    // tenth then emit nothing.
    const double stepped = std::round(std::clamp(seconds, DemoState::kShortestDuration, DemoState::kLongestDuration) * 10) / 10;
    if (stepped == state_.simulatedDuration) {
        return;
    }
    state_.simulatedDuration = stepped;
    Q_EMIT changed();
}

QString PixelTransferDemoScreen::durationText() const {
    // 0 to 1 fraction digits.
    QString text = QString::number(state_.simulatedDuration, 'f', 1);
    // 2.0 reads "2 s", while 2.5 keeps its digit and reads "2.5 s".
    if (text.endsWith(QLatin1String(".0"))) {
        text.chop(2);
    }
    return text + QStringLiteral(" s");
}

// The card's rectangle, centred on the stage. It follows the stage size, so it is computed on each
// call.
QRectF PixelTransferDemoScreen::dragTarget() const {
    const QSizeF card = cubeCardSize(stage_);
    return {stage_.width() / 2 - card.width() / 2, stage_.height() / 2 - card.height() / 2, card.width(), card.height()};
}

void PixelTransferDemoScreen::open() {
    if (services_.open) {
        services_.open();
    }
}

void PixelTransferDemoScreen::close() {
    if (services_.dismiss) {
        services_.dismiss();
    }
}

void PixelTransferDemoScreen::follow(const gestures::PanRecognizer& pan) {
    // The cube moves by the drag's translation from the stage centre and not to the finger.
    // Touching the card off centre therefore does not make it jump.
    const QPointF centre(stage_.width() / 2, stage_.height() / 2);
    switch (pan.state()) {
    case gestures::GestureState::Began:
    case gestures::GestureState::Changed:
        moveCube(centre + pan.translation());
        return;
    case gestures::GestureState::Ended:
        // Takes in the last movement first, so the release is judged at the final position.
        moveCube(centre + pan.translation());
        releaseCube();
        return;
    case gestures::GestureState::Cancelled:
        // A lost touch lets the cube go where it is.
        releaseCube();
        return;
    default:
        return;
    }
}

void PixelTransferDemoScreen::sendThroughTavrin() {
    if (!dragTargetShown()) {
        return;
    }
    // Grabs the cube at the left edge, 64 % of the way down, and lets go in the same call.
    moveCube(QPointF(0, 0.64 * stage_.height()));
    releaseCube();
}

void PixelTransferDemoScreen::moveCube(QPointF point) {
    if (!stageShown() || stage_.isEmpty()) {
        return;
    }
    if (state_.updateGrab(point, stage_, now()) && haptics_.supportsHaptics()) {
        haptics_.liftImpact().impactOccurred();
    }
    followHaptics();
    stateChanged();
}

void PixelTransferDemoScreen::releaseCube() {
    const double time = now();
    const DemoState::Release release = state_.releaseGrab(time);
    // With nothing held, a second release ends here and leaves the haptics and timers alone.
    if (release == DemoState::Release::None) {
        return;
    }
    haptics_.stop();
    // With the grab gone, this cancels the haptics loop.
    followHaptics();
    if (release == DemoState::Release::Sent) {
        ++dropImpacts_;
        dropImpact_->impactOccurred();
        startTransferTimers();
    } else {
        // The return flight stays in the state for this long, so stageFrame can draw the cube on
        // its way back.
        returnEnd_ = services_.scheduler.after(DemoState::kReturnDuration, [this] {
            state_.returnFlight.reset();
            stateChanged();
        });
    }
    stateChanged();
}

void PixelTransferDemoScreen::startTransferTimers() {
    // Requires a transfer in the state; the one caller gets here only after a release reported as
    // Sent.
    const Transfer& transfer = *state_.transfer;
    const double time = now();
    // The delay counts from now, and a landing time already past fires without delay.
    landing_ = services_.scheduler.after(std::max(transfer.landsAt(reduceMotion()) - time, 0.0), [this] {
        // Checked when the timer fires, so a landing in an inactive scene stays silent.
        if (sceneActive()) {
            ++landingImpacts_;
            landingImpact_->impactOccurred();
        }
    });
    transferEnd_ = services_.scheduler.after(std::max(transfer.endsAt() - time, 0.0), [this] {
        state_.finishTransfer();
        stateChanged();
    });
}

void PixelTransferDemoScreen::followHaptics() {
    // One loop per grab: it feeds the haptics every 16 ms while the same grab lasts.
    const std::optional<double> grab = state_.grab && sceneActive() ? std::optional(state_.grab->startedAt) : std::nullopt;
    // The start time identifies the grab. Further moves of the same grab leave its loop running,
    // while a new grab or none at all replaces or ends it.
    if (grab == hapticsFollow_) {
        return;
    }
    hapticsFollow_ = grab;
    hapticsLoop_.cancel();
    if (!grab) {
        return;
    }
    const auto feed = [this] {
        if (!state_.grab) {
            return;
        }
        const Grab& g = *state_.grab;
        haptics_.update(static_cast<float>(g.pull), 1, g.isReady, g.startedAt, std::nullopt, now());
    };
    // Feeds once at once, because the repeating timer first fires after a full interval.
    feed();
    hapticsLoop_ = services_.scheduler.every(kHapticsInterval, feed);
}

void PixelTransferDemoScreen::playScriptedGesture() {
    if (!services_.launch.requested || ranScriptedGesture_ || !stageShown()) {
        return;
    }
    // Set before the gesture starts, so a scene that goes inactive and comes back does not replay
    // it. reset() clears it for the next presentation.
    ranScriptedGesture_ = true;
    if (const auto duration = services_.launch.duration()) {
        state_.simulatedDuration = *duration;
        Q_EMIT changed();
    }
    // All steps keep their timer in this one handle, so a single cancel stops the script wherever
    // it is.
    scriptedGesture_ = services_.scheduler.after(kScriptStartDelay, [this] {
        moveCube(QPointF(stage_.width() / 2, stage_.height() / 2));
        scriptedStep(1);
    });
}

void PixelTransferDemoScreen::scriptedStep(int step) {
    if (step > kScriptSteps) {
        // After step 32 the cube rests for 0.02 + 0.32 = 0.34 s and is then released.
        scriptedGesture_ = services_.scheduler.after(kScriptStepInterval + kScriptRest, [this] { releaseCube(); });
        return;
    }
    scriptedGesture_ = services_.scheduler.after(kScriptStepInterval, [this, step] {
        const double w = stage_.width();
        const double s = surface::smootherstep(std::min(double(step) / kScriptSteps, 1.0));
        // Eases from the centre to x = 17. On a stage 400 wide, step 16 gives s = 0.5 and x = 200
        // - 0.5 * 183 = 108.5.
        moveCube(QPointF(w / 2 + s * (kScriptEndX - w / 2), stage_.height() / 2));
        scriptedStep(step + 1);
    });
}

void PixelTransferDemoScreen::stateChanged() {
    Q_EMIT changed();
    // Drawn here as well as by the frame clock, so a change that starts no animation still shows.
    draw(now());
    if (animating()) {
        frames_.wake();
    }
}

void PixelTransferDemoScreen::draw(double time) {
    if (!presented_ || stage_.isEmpty() || !sceneActive()) {
        return;
    }
    const double scale = services_.environment.displayScale();
    const PixelTransferArtwork artwork = stageFrame(state_, stage_, time, reduceMotion(), scale);
    // The fragments carry state from frame to frame, so they must follow this artwork before their
    // playback is read for the scene.
    fragments_.follow(artwork, stage_, *chips_); // made when the screen was presented
    feed_.show(artwork.scene(stage_, fragments_.playback()));
}

} // namespace tavrin::demo
