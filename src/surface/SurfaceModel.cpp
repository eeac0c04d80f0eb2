/*
 * Joins the parts of one edge surface: view inputs, finger controls and link reactions go to the
 * bottom, side, incoming, trial and clipboard parts, and frame reads them back as one picture.
 * Entry points that change the parts' state end in settle, which passes on a changed need for the
 * side light, re-keys the held-file haptics and emits changed. frameInputs picks the run that is
 * shown, and frame, tick and isAnimating all use that choice, so light and haptics agree. frame
 * only reads state, while tick drives the haptic driver.
 */
#include "surface/SurfaceModel.h"

#include "surface/Easing.h"

#include <algorithm>

namespace tavrin::surface {

namespace {

constexpr double kHeldFileHapticInterval = 0.016;

// The pull a run shows now: its spring, clamped to 0...1.
float displayedPull(const Playback& run, double t) {
    // The spring may overshoot its target, and the light must not go beyond full.
    return static_cast<float>(clamp01(run.pull.sample(t).position));
}

} // namespace

// bottom_'s conditions callback reads side_, and side_ holds a reference to bottom_. Neither may
// use the other before both are constructed.
SurfaceModel::SurfaceModel(Parts parts, QObject* parent)
    : QObject(parent), parts_(parts), feedback_(parts_.feedback),
      bottom_(
          parts_.scheduler,
          [this] {
              return BottomDrop::Conditions{tabReady_, sceneActive(), reduceMotion_, side_.fileHold().has_value()};
          },
          [this] { stopHaptics(); }, feedback_.dropImpact),
      side_({parts_.scheduler, parts_.link, parts_.queue, parts_.queueLink, edge(), bottom_, feedback_.dropImpact,
             [this] { stopHaptics(); }, [this] { return reduceMotion_; }}),
      incoming_({parts_.scheduler, [this] { return parts_.link.remoteTavrinPull(); }, [this] { stopHaptics(); },
                 feedback_.success, [this] { Q_EMIT incomingVisibilityChanged(incoming_.run().has_value()); }}),
      trial_({parts_.scheduler, parts_.link, feedback_, [this] { stopHaptics(); },
              [this] { side_.setFileDropReady(false); }}),
      clipboard_({parts_.scheduler, parts_.link, bottom_, [this] { stopHaptics(); }, [this] { return reduceMotion_; }}),
      heldPreview_(parts_.scheduler, [this] { Q_EMIT changed(); }),
      holdTask_(parts_.scheduler, [this](std::optional<double> startedAt, CancellationToken token) {
          return driveHeldFileHaptics(startedAt, std::move(token));
      }) {
    // Seeded without calling the handler, so the first settle reports only a real change from here
    // on.
    outgoingNeedsTavrin_ = side_.outgoingNeedsTavrin();
    auto& queue = parts_.queue;
    using Queue = outgoing::PhoneOutgoingTransfer;
    // Jobs, phase and previews can each alter what the queue asks of the edge, so all three
    // signals lead to the same re-evaluation.
    connect(&queue, &Queue::jobsChanged, this, &SurfaceModel::settle);
    connect(&queue, &Queue::phaseChanged, this, &SurfaceModel::settle);
    connect(&queue, &Queue::previewsChanged, this, &SurfaceModel::settle);
}

SurfaceModel::~SurfaceModel() {
    // A burn release still playing hears false, while everything its answer may call is still here.
    bottom_.interrupt();
}

double SurfaceModel::now() const {
    return parts_.scheduler.clock().mediaTime();
}

link::TavrinFilePreview::Edge SurfaceModel::edge() const {
    return parts_.rightEdge ? link::TavrinFilePreview::Edge::Right : link::TavrinFilePreview::Edge::Left;
}

// Built from the current geometry on each call. The ramp is measured on the laid-out width, while
// edge distances come from the global frame.
SideZone SurfaceModel::itemZone() const {
    return SideZone{globalFrame_, size_.width(), parts_.fileTavrinInset, parts_.rightEdge};
}

QPointF SurfaceModel::local(QPointF global) const {
    return global - globalFrame_.topLeft();
}

void SurfaceModel::stopHaptics() {
    parts_.haptics.stop();
}

// After every change: the handlers of derived values run, the held-file loop follows its key, and the
// view hears of it.
void SurfaceModel::settle() {
    const bool needed = side_.outgoingNeedsTavrin();
    if (needed != outgoingNeedsTavrin_) {
        // Stored before the handler runs, so that a settle reached from inside it would see no
        // change and not call it again.
        outgoingNeedsTavrin_ = needed;
        side_.outgoingNeedsTavrinChanged(needed, scene_ == ScenePhase::background);
    }
    // Comes after the handler so the key reflects the state it leaves. An unchanged hold gives the
    // same key, its start time.
    holdTask_.update(holdKey());
    Q_EMIT changed();
}

// Inputs.

void SurfaceModel::setGeometry(const QRectF& globalFrame, const QSizeF& size) {
    globalFrame_ = globalFrame;
    size_ = size;
    settle();
}

void SurfaceModel::setTabReady(bool ready) {
    if (ready == tabReady_) {
        return;
    }
    tabReady_ = ready;
    // Everything tied to the tab's content ends with it: the held file, the embers and a burn
    // release that is still pending.
    if (!ready) {
        side_.endFileHold();
        bottom_.clearEmbers();
        bottom_.interrupt();
    }
    settle();
}

void SurfaceModel::setIncomingTabReady(bool ready) {
    if (ready == incomingTabReady_) {
        return;
    }
    incomingTabReady_ = ready;
    // An arrival still pending is landed before the remote pull is gated off below, since its tab
    // can no longer show it.
    if (!ready) {
        incoming_.landPendingArrival();
    }
    followGatedRemotePull();
    settle();
}

void SurfaceModel::setTabActive(bool active) {
    tabActive_ = active;
    settle();
}

void SurfaceModel::setHeaderBottom(std::optional<double> globalY) {
    headerBottom_ = globalY;
    settle();
}

void SurfaceModel::setFooterClearance(double clearance) {
    footerClearance_ = clearance;
    settle();
}

void SurfaceModel::setReduceMotion(bool reduceMotion) {
    reduceMotion_ = reduceMotion;
    settle();
}

void SurfaceModel::setOnScreen(bool onScreen) {
    if (onScreen != onScreen_) {
        onScreen_ = onScreen;
        // No settle is needed: only the artwork clock depends on this flag, neither the held-file
        // key nor the queue's need for the light.
        Q_EMIT changed();
    }
}

void SurfaceModel::setScenePhase(ScenePhase phase) {
    if (phase == scene_) {
        return;
    }
    scene_ = phase;
    // Reads scene_, so the new phase has to be stored first.
    applyScenePhase();
    settle();
}

// Applies the stored phase without comparing it with an earlier one, which lets appear run it
// again for a surface that is shown anew.
void SurfaceModel::applyScenePhase() {
    if (scene_ == ScenePhase::active) {
        if (parts_.haptics.supportsHaptics()) {
            parts_.haptics.warmUp();
        }
        side_.sceneBecameActive();
        return;
    }
    trial_.sceneLeftActive();
    stopHaptics();
    // Leaving the active phase interrupts file releases only; the background branch below
    // interrupts whatever release is left.
    bottom_.interruptFileRelease();
    if (scene_ == ScenePhase::background) {
        // A queue in its waiting phase keeps the side send's state for the return. In another
        // phase that state is dropped.
        side_.sceneEnteredBackground(parts_.queue.phase() == outgoing::PhoneOutgoingTransfer::Phase::Waiting);
        incoming_.clear();
        clipboard_.clear();
        bottom_.clearEmbers();
        bottom_.interrupt();
    }
}

void SurfaceModel::setHeldPreviewPull(std::optional<double> pull) {
    // Repeated values stop here, so the run is edited only when the pull really changes.
    if (pull == heldPreviewPull_) {
        return;
    }
    heldPreviewPull_ = pull;
    const double t = now();
    heldPreview_.edit([&](std::optional<Playback>& run) { updateIncomingPlayback(run, pull, true, t); });
    settle();
}

// Catches up with the link and the scene. Unlike the change handlers, it passes the current values
// on even when they equal the remembered ones, and it stores them so that later notifications
// compare against what has been applied.
void SurfaceModel::appear() {
    shown_ = true;
    applyScenePhase();
    gatedRemotePull_ = incomingTabReady_ ? parts_.link.remoteTavrinPull() : std::nullopt;
    incoming_.followRemotePull(gatedRemotePull_);
    const double t = now();
    heldPreview_.edit([&](std::optional<Playback>& run) { updateIncomingPlayback(run, heldPreviewPull_, true, t); });
    trial_.trialPullChanged(parts_.link.trialPull());
    trialStage_ = trialStage();
    trial_.trialStageChanged(trialStage_);
    // Only remembered: there is no earlier drag on this showing whose end would have to stop the
    // haptics.
    trialDragActive_ = parts_.link.trialDragActive();
    settle();
}

void SurfaceModel::disappear() {
    // With shown_ false holdKey gives none, so the settle below ends the held-file loop although
    // the file may still be held.
    shown_ = false;
    stopHaptics();
    bottom_.clearEmbers();
    bottom_.interrupt();
    settle();
}

// The controls table.

TavrinControls SurfaceModel::controls() {
    TavrinControls c;
    c.liftFeedback = [this] {
        if (parts_.haptics.supportsHaptics()) {
            parts_.haptics.lift();
        }
    };
    c.trialLiftFeedback = [this] { trial_.trialLiftFeedback(); };
    c.invitationThresholdFeedback = [this] { trial_.invitationThresholdFeedback(); };
    c.trackTrial = [this](std::optional<QPointF> point, double cubeWidth) {
        const double pull = trial_.trackTrial(point, globalFrame_, cubeWidth, parts_.fileTavrinInset);
        settle();
        return pull;
    };
    c.endTrialDrag = [this](bool sent) {
        trial_.endTrialDrag(sent);
        settle();
    };
    c.trackInvitation = [this](std::optional<double> pull, bool receiving) {
        trial_.trackInvitation(pull, receiving);
        settle();
    };
    c.trackInvitationDrag = [this](std::optional<double> pull, bool receiving, bool ready) {
        trial_.trackInvitationDrag(pull, receiving, ready);
        settle();
    };
    c.endInvitationDrag = [this](bool completed) {
        trial_.endInvitationDrag(completed);
        settle();
    };
    c.trackHeldFile = [this](QPointF point, std::optional<TavrinBottomTarget> bottomTarget) {
        side_.trackHeldFile(point, itemZone(), bottomTarget);
        settle();
    };
    c.endFileHold = [this] {
        side_.endFileHold();
        settle();
    };
    c.beginArrival = [this](double scheduledAt) {
        const QUuid id = incoming_.beginArrival(scheduledAt);
        settle();
        return id;
    };
    c.landArrival = [this](const QUuid& id, double landingAt) {
        incoming_.landArrival(id, landingAt);
        settle();
    };
    c.track = [this](std::optional<double> x) {
        const double pull = side_.track(x, itemZone());
        settle();
        return pull;
    };
    c.trackBottom = [this](std::optional<double> pull) {
        bottom_.track(pull);
        settle();
    };
    c.releaseBottom = [this](QPointF point, bool isFile, std::function<void(bool)> completion) {
        bottom_.release(local(point), isFile, std::move(completion));
        settle();
    };
    c.setFileDropReady = [this](bool ready) {
        side_.setFileDropReady(ready);
        settle();
    };
    c.cancel = [this] {
        side_.cancel();
        settle();
    };
    // A plain number taken when the table is built, so it goes stale when the geometry changes.
    // The zone test on the next line is computed at each call.
    c.sideDropBoundaryX = itemZone().dropBoundaryX();
    c.isOutsideFileDropZone = [this](double x) { return itemZone().isOutsideFileDropZone(x); };
    c.trackRetraction = [this](std::optional<double> x, std::optional<QUuid> groupID) {
        side_.trackRetraction(x, groupID, itemZone());
        settle();
    };
    c.commitRetraction = [this] {
        side_.commitRetraction();
        settle();
    };
    // The queue keeps these three in its jobs, which may outlive the surface: they do nothing once it
    // is gone (the release then only tells the time).
    c.release = [this, watch = lifetime_.watch(), &scheduler = parts_.scheduler] {
        if (!watch.alive()) {
            return scheduler.clock().mediaTime();
        }
        const double at = side_.release();
        settle();
        return at;
    };
    c.beginSending = lifetime_.guard([this](QPointF point) {
        // The point arrives in global coordinates. On a right edge at x = 400 with the frame's top
        // at 100, the point (380, 350) becomes (20, 250).
        side_.beginSending(QPointF(itemZone().edgeDistance(point.x()), point.y() - globalFrame_.top()));
        settle();
    });
    c.finish = lifetime_.guard([this](bool success, std::optional<double> confirmedAt) {
        side_.finish(success, confirmedAt);
        settle();
    });
    c.trackClipboardPlaceholder = [this](std::optional<double> pull) {
        clipboard_.trackPlaceholder(pull);
        settle();
    };
    c.clipboardRelease = [this](QPointF point) {
        clipboard_.release(local(point));
        settle();
    };
    return c;
}

// The light of one tick.

FrameInputs SurfaceModel::frameInputs() const {
    FrameInputs in;
    const auto& bottomRun = bottom_.run().playback;
    if (tabReady_ && bottomRun) {
        in.bottom = &*bottomRun;
    }
    const auto& clipboardRun = clipboard_.playback();
    // The clipboard gives way as soon as a side or incoming run exists, even an incoming one whose
    // tab isn't ready and which is therefore not shown.
    if (clipboardRun && !side_.playback() && !incoming_.run() && parts_.link.clipboardTabVisible()) {
        in.clipboard = &*clipboardRun;
    }
    const auto& trialRun = trial_.run();
    // The held preview comes before the side run, and that before the incoming one. A trial run
    // switches the preview off, but not the other two.
    if (heldPreview_.has_value() && !trialRun) {
        in.side = &*heldPreview_.get();
    } else if (side_.playback()) {
        in.side = &*side_.playback();
    } else if (incoming_.run() && incomingTabReady_) {
        in.side = &*incoming_.run();
    }
    // The try-out light shows only when nothing else does, so it is decided after the other three.
    in.trialMode = in.bottom == nullptr && in.side == nullptr && in.clipboard == nullptr && trialRun;
    // The side light is chosen apart from the bottom: with a bottom run on show it can still name
    // a side, clipboard or trial run.
    if (in.side != nullptr) {
        in.sideLight = in.side;
    } else if (in.clipboard != nullptr) {
        in.sideLight = &in.clipboard->playback;
    } else if (trialRun) {
        in.sideLight = &*trialRun;
    }
    // The clipboard's own receipt comes first, then the try-out, which has none. For the rest the
    // side run's direction decides: exit belongs to an arrival, anything else, including no side
    // run, to a send.
    if (in.clipboard != nullptr) {
        in.receipt = FrameInputs::Receipt::clipboard;
    } else if (in.trialMode) {
        in.receipt = FrameInputs::Receipt::none;
    } else if (in.side != nullptr && in.side->direction == TavrinDirection::exit) {
        in.receipt = FrameInputs::Receipt::incoming;
    } else {
        in.receipt = FrameInputs::Receipt::outgoing;
    }
    const auto pointer = [](const std::optional<LightBurst>& burst) { return burst ? &*burst : nullptr; };
    if (in.clipboard != nullptr) {
        in.burst = pointer(clipboard_.burst());
    } else if (!side_.retractingTransfer()) {
        in.burst = pointer(side_.burst());
    }
    return in;
}

float SurfaceModel::headerFraction() const {
    // Written as a negated comparison so that a NaN height is refused along with zero and negative
    // ones.
    if (!tabReady_ || !headerBottom_ || !(globalFrame_.height() > 0)) {
        return 0;
    }
    // A header bottom at 180 in a frame that starts at 80 and is 800 high gives 100 / 800 = 0.125.
    return static_cast<float>(clamp01((*headerBottom_ - globalFrame_.top()) / globalFrame_.height()));
}

// Composes everything drawn at time t from the current state and changes nothing. The chosen run
// fills the effect inputs, one receipt source is added, and the layers with their own sources,
// such as embers and flash, are worked out beside the composed frame.
SurfaceFrame SurfaceModel::frame(double t) const {
    const FrameInputs in = frameInputs();
    EffectInputs e;
    e.size = size_;
    e.headerFraction = headerFraction();
    e.reduceMotion = reduceMotion_;
    e.at = t;
    // Pulses run on the peer's clock so both devices beat together: t = 10 with an offset of 0.5
    // gives 10.5. The rest of the frame stays on local time.
    e.pulseTime = t + parts_.link.clockOffset();
    const BottomRun& bottomRun = bottom_.run();
    if (const Playback* run = in.shown()) {
        e.run = run;
        e.pull = displayedPull(*run, t);
        // Rescales the pull so that the dead band counts as nothing: 0.53 gives 0.47 / 0.94 = 0.5,
        // and values below 0.06 are clamped to 0.
        e.approach = clamp01f(pastDeadBand(e.pull));
        // The bottom part supplies its own visibility; other runs use their fade alone.
        e.visibility = in.bottom != nullptr ? bottom_.visibility(t) : run->visibility(t);
    }
    if (in.bottom != nullptr) {
        // The bottom light shows no transfer clock or receipt: those belong to the side edge.
        e.bottom = true;
        e.bottomRelease = bottomRun.release ? &*bottomRun.release : nullptr;
        e.fileEmbers = bottom_.embers();
    } else if (in.receipt == FrameInputs::Receipt::clipboard) {
        e.transferTime = in.clipboard->releasedAt;
        e.confirmation = in.clipboard->confirmation;
    } else if (in.receipt == FrameInputs::Receipt::incoming) {
        e.transferTime = incoming_.transferStartedAt();
        e.confirmation = incoming_.confirmation();
    } else if (in.receipt == FrameInputs::Receipt::outgoing) {
        // While a send is pulled back out its clock is withheld, but the receipt is still sampled,
        // so one already on show keeps its course.
        const auto since = side_.retractingTransfer() ? std::nullopt : side_.receipt().transferStartedAt;
        e.receiptOverride = side_.receipt().sample(t, since, reduceMotion_);
    }
    const EffectFrame composed = composeEffectFrame(e);

    SurfaceFrame out;
    out.pull = e.pull;
    out.reduceMotion = reduceMotion_;
    TavrinEffects& effects = out.effects;
    effects.tabActive = tabActive_;
    effects.frame = composed;
    const auto& bottomPlayback = bottomRun.playback;
    // A fading bottom run gives the footer back at once, although its light is still seen going
    // out.
    effects.bottomUsesFooter = tabReady_ && bottomPlayback && !bottomPlayback->isFading();
    // The prompt ends with the release: from then on the item is burning and there is nothing left
    // to invite.
    effects.bottomPromptReady =
        effects.bottomUsesFooter && !bottomRun.release && bottomPlayback->gradient.isInDropZone;
    effects.isBurningItem = bottomRun.release && bottomRun.release->isFile;
    effects.rightEdge = parts_.rightEdge;
    effects.surfaceBounds = globalFrame_;
    out.bottomLight = in.bottom != nullptr ? composed : idleEffectFrame();
    // Embers are drawn from their own state and not from the bottom run, so they don't depend on
    // that run being shown.
    out.emberLight = emberFrame(size_, e.headerFraction, footerClearance_, bottom_.embers(), tabReady_, t);
    // Only the active tab flashes. The composed confirmation is passed on, so the flash goes by
    // the same receipt as the light.
    if (tabActive_ && in.burst != nullptr) {
        out.flash = transferFlash(t, composed.confirmation, *in.burst, size_);
    }
    if (artworkClockOn()) {
        out.artworkTime = t;
    }
    return out;
}

bool SurfaceModel::artworkClockOn() const {
    return tabReady_ && sceneActive() && !reduceMotion_ && onScreen_ &&
           (side_.fileHold() || parts_.link.clipboardTabVisible());
}

// Tells whether another tick is needed. Bursts, embers, releases and receipts are asked separately
// because they can be present without a shown run.
bool SurfaceModel::isAnimating() const {
    const FrameInputs in = frameInputs();
    return in.shown() != nullptr || side_.burst() || clipboard_.burst() || bottom_.embers() ||
           bottom_.run().release || side_.receipt().confirmation || incoming_.confirmation() || artworkClockOn();
}

// Times when tick must leave the driver alone: a held file feeds it from its own loop, and during
// a send, an arrival, a receipt or a release no finger pull is being followed.
bool SurfaceModel::hapticsHeldBack() const {
    const auto& clipboardRun = clipboard_.playback();
    return side_.fileHold() || side_.receipt().waitingForReceipt || side_.receipt().confirmation ||
           incoming_.confirmation() || incoming_.transferStartedAt() || (clipboardRun && clipboardRun->releasedAt) ||
           bottom_.run().release;
}

// Feeds the haptic driver from the run that frame shows at the same moment. The early returns
// leave the driver as it is; only the loss of the run stops it from here.
void SurfaceModel::tick(double t) {
    const FrameInputs in = frameInputs();
    const Playback* run = in.shown();
    if (run == nullptr) {
        // The light lost its run: nothing is followed any more, unless a held file drives the haptics.
        if (showedRun_ && !side_.fileHold()) {
            stopHaptics();
        }
        showedRun_ = false;
        return;
    }
    // Set before the scene check, so a run that vanishes while the scene is inactive still leads
    // to a stop.
    showedRun_ = true;
    if (!sceneActive()) {
        return;
    }
    const auto invitationReady = trial_.invitationDropReady();
    // The invitation counts as soon as it has a value, even false: that means it is tracked but
    // not yet ready to drop. A try-out light with no drag behind it gives no haptics.
    if (in.trialMode && !(trial_.trialTracking() || parts_.link.trialDragActive() || invitationReady)) {
        return;
    }
    if (hapticsHeldBack()) {
        return;
    }
    // A fading run still passes on its pull and falling gain, but counts as outside the drop zone
    // and has no tracking start.
    const Playback* active = run->isFading() ? nullptr : run;
    bool inside = false;
    // During an invitation its own readiness decides, not the gradient of the run.
    if (in.trialMode && invitationReady) {
        inside = *invitationReady;
    } else if (active != nullptr) {
        inside = active->gradient.isInDropZone;
    }
    // Only the overshoot above 1 is cut off; a spring position below 0 goes through, unlike in
    // displayedPull.
    const float pull = static_cast<float>(std::min(run->pull.sample(t).position, 1.0));
    parts_.haptics.update(pull, run->visibility(t), inside,
                          active != nullptr ? std::optional(active->startedAt) : std::nullopt, std::nullopt, t);
}

std::optional<double> SurfaceModel::holdKey() const {
    const auto& hold = side_.fileHold();
    // All four conditions are needed, so losing any one of them turns the key to none and ends the
    // loop at the next settle.
    if (!shown_ || !sceneActive() || !tabReady_ || !hold) {
        return std::nullopt;
    }
    return hold->startedAt;
}

// Repeats the held-file feedback about 62 times a second, since a finger at rest sends no events.
// A none key returns at once, which is how the loop is switched off.
Task<> SurfaceModel::driveHeldFileHaptics(std::optional<double> startedAt, CancellationToken token) {
    if (!startedAt) {
        co_return;
    }
    while (!token.isCancelled()) {
        // Fetched again on every turn: during the sleep the hold may have ended or been replaced
        // by one with another start time, and its proximity changes as the file moves.
        const auto& hold = side_.fileHold();
        if (!hold || hold->startedAt != *startedAt) {
            co_return;
        }
        const auto& bottomRun = bottom_.run().playback;
        // An open bottom run decides alone whether the file is inside a drop zone; the side's
        // ready flag counts only without one or while it fades.
        const bool inside =
            bottomRun && !bottomRun->isFading() ? bottomRun->gradient.isInDropZone : side_.fileDropReady();
        // Pull is 0 and gain 1 because no run is followed here; the proximity carries the
        // strength.
        parts_.haptics.update(0, 1, inside, *startedAt, hold->proximity, now());
        co_await sleepFor(parts_.scheduler, kHeldFileHapticInterval, token);
    }
}

void SurfaceModel::landPendingArrival() {
    // Without a pending arrival nothing changes, so the view isn't told either.
    if (incoming_.pendingArrival()) {
        incoming_.landPendingArrival();
        settle();
    }
}

// Reactions to the link.

void SurfaceModel::followGatedRemotePull() {
    // A tab that isn't ready sees no pull, so the incoming run behaves as if the peer had let go.
    // Once the tab is ready, the same call brings the current pull back.
    const std::optional<double> pull = incomingTabReady_ ? parts_.link.remoteTavrinPull() : std::nullopt;
    if (pull == gatedRemotePull_) {
        return;
    }
    gatedRemotePull_ = pull;
    incoming_.followRemotePull(pull);
}

void SurfaceModel::remotePullChanged() {
    followGatedRemotePull();
    settle();
}

void SurfaceModel::receiving(link::Destination destination) {
    // Announced before the signal, because a directly connected handler runs at once and may
    // change the incoming tab's readiness, which reaches incoming_ too.
    incoming_.announceDestination(destination);
    Q_EMIT incomingTabRequested(destination);
    settle();
}

void SurfaceModel::receptionEvent(const link::FileReception& reception) {
    incoming_.receiveFile(reception);
    settle();
}

void SurfaceModel::remotePreviewReleaseChanged(std::optional<double> releasedAt) {
    incoming_.previewReleased(releasedAt);
    settle();
}

void SurfaceModel::trialPullChanged() {
    trial_.trialPullChanged(parts_.link.trialPull());
    settle();
}

std::optional<link::PhoneTrial::Stage> SurfaceModel::trialStage() const {
    const auto trial = parts_.link.phoneTrial();
    return trial ? std::optional(trial->stage) : std::nullopt;
}

void SurfaceModel::phoneTrialChanged() {
    const auto stage = trialStage();
    // Only a change of stage matters here; other changes in the trial record are dropped without a
    // settle.
    if (stage == trialStage_) {
        return;
    }
    trialStage_ = stage;
    trial_.trialStageChanged(stage);
    settle();
}

void SurfaceModel::trialDragActiveChanged() {
    const bool active = parts_.link.trialDragActive();
    // The peer let go of the cube while the try-out light shows.
    if (trialDragActive_ && !active && frameInputs().trialMode) {
        stopHaptics();
    }
    trialDragActive_ = active;
    settle();
}

void SurfaceModel::clipboardMotion(const link::ClipboardDrag& drag) {
    // Uses the drag delivered with the event, while clipboardDragChanged reads the link's current
    // one, which may be none.
    clipboard_.update(drag);
    settle();
}

void SurfaceModel::clipboardDragChanged() {
    clipboard_.update(parts_.link.clipboardDrag());
    settle();
}

void SurfaceModel::clipboardTabVisibleChanged() {
    clipboard_.tabVisibilityChanged(parts_.link.clipboardTabVisible());
    settle();
}

} // namespace tavrin::surface
