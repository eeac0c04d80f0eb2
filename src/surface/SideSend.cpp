/*
 * Turns a drag toward the side edge into a local light run, a pull shown to the peer and, after a
 * send, a receipt that closes on a timer. track feeds the run until cancel or release ends the
 * drag; beginSending then marks a send as waiting, and finish replaces that with a receipt or
 * undoes it. Drags, queued sends and retractions share one run, so a method that lets go of the
 * light first asks whether another still needs it. Code that can move the receipt's end calls
 * refreshReceiptTask afterwards, which keys the closing task to the new end.
 */
#include "SideSend.h"

#include "outgoing/PhoneOutgoingTransfer.h"
#include "surface/BottomDrop.h"
#include "surface/Easing.h"

#include <algorithm>
#include <utility>

namespace tavrin::surface {

// The other members read the scheduler from parts_, not from the parameter, which has been moved
// from by then. receiptTask_ is declared last, so it is destroyed first, while the state its
// coroutine uses still exists.
SideSend::SideSend(Parts parts)
    : parts_(std::move(parts)), playback_(parts_.scheduler), burst_(parts_.scheduler),
      receiptTask_(parts_.scheduler, [this](std::optional<double> end, CancellationToken token) {
          return closeReceipt(end, std::move(token));
      }) {}

SideSend::~SideSend() {
    // Only what this object itself put on the link is withdrawn; a pull that belongs to something
    // else stays.
    if (receipt_.waitingForReceipt) {
        parts_.edgeLink.setPreparingLocalTransfer(false);
    }
    if (receipt_.waitingForReceipt || pullMirrored_) {
        parts_.edgeLink.setTavrinPull(std::nullopt);
    }
}

double SideSend::now() const {
    return parts_.scheduler.clock().mediaTime();
}

bool SideSend::outgoingNeedsTavrin() const {
    return parts_.queue.hasJobs(parts_.queueLink) || parts_.queue.hasPresentation(parts_.edge);
}

void SideSend::closeIfIdle() {
    const bool dragging = sideDragPull_.has_value();
    const bool needed = outgoingNeedsTavrin();
    const double t = now();
    playback_.edit([&](std::optional<Playback>& run) { closeSideTavrinIfIdle(run, dragging, needed, receipt_, t); });
}

void SideSend::updateSide(double pull, double t) {
    playback_.edit([&](std::optional<Playback>& run) { updateSidePlayback(run, pull, t); });
}

void SideSend::fadeSide(double t) {
    playback_.edit([&](std::optional<Playback>& run) { fadeSidePlayback(run, t); });
}

double SideSend::track(std::optional<double> globalX, const SideZone& zone) {
    if (!globalX) {
        cancel();
        return 0;
    }
    // The raw pull decides engagement and is what the caller and the peer get; only the local
    // light is raised to the held level. With a send queued and a pull of 0.3, the light gets 0.84
    // while 0.3 is returned.
    const double pull = zone.pull(*globalX);
    if (!isEngaged(pull)) {
        cancel();
        return 0;
    }
    const double t = now();
    // A side drag ends a bottom drag, but not a burn release already playing.
    parts_.bottom.endForSideDrag();
    sideDragPull_ = pull;
    receipt_.interruptClosing(t, parts_.reduceMotion());
    refreshReceiptTask();
    updateSide(outgoingNeedsTavrin() ? std::max(pull, kHeldPull) : pull, t);
    // A transfer in flight owns the peer's light.
    if (parts_.queue.phase() == outgoing::PhoneOutgoingTransfer::Phase::Idle && !parts_.edgeLink.isTransferring()) {
        parts_.edgeLink.setTavrinPull(pull);
        pullMirrored_ = true;
    }
    return pull;
}

void SideSend::cancel() {
    // Cleared before the early return, because a ready drop can be set without any side drag.
    fileDropReady_ = false;
    if (!sideDragPull_) {
        return;
    }
    // Must go before closeIfIdle, which would otherwise still count this drag as holding the
    // light.
    sideDragPull_.reset();
    // A held file drives the same haptics from its own loop, so they go on while it is held.
    if (!fileHold_) {
        parts_.stopHaptics();
    }
    // A pull this drag showed the peer is withdrawn whatever began since; one that never reached the
    // peer leaves a send's light alone.
    if (std::exchange(pullMirrored_, false) || (!outgoingNeedsTavrin() && !parts_.edgeLink.isTransferring())) {
        parts_.edgeLink.setTavrinPull(std::nullopt);
    }
    if (outgoingNeedsTavrin()) {
        updateSide(kHeldPull, now());
        return;
    }
    closeIfIdle();
}

double SideSend::release() {
    fileDropReady_ = false;
    sideDragPull_.reset();
    // The released drag's pull stays with the peer until the send takes the light over.
    pullMirrored_ = false;
    parts_.stopHaptics();
    const double t = now();
    receipt_.interruptClosing(t, parts_.reduceMotion());
    refreshReceiptTask();
    // The light stays at the held level between the release and beginSending, whatever the last
    // pull was.
    updateSide(kHeldPull, t);
    return t;
}

void SideSend::beginSending(QPointF origin) {
    const double t = now();
    receipt_.interruptClosing(t, parts_.reduceMotion());
    refreshReceiptTask();
    // Set after interruptClosing, so that an older receipt is frozen against its own transfer
    // clock and not this one.
    receipt_.transferStartedAt = t;
    receipt_.waitingForReceipt = true;
    // A drag that is already pulling harder keeps its level: 0.95 stays 0.95, while 0.5 or no drag
    // gives 0.84.
    updateSide(std::max(sideDragPull_.value_or(0.0), kHeldPull), t);
    if (!parts_.reduceMotion()) {
        burst_.start(t, origin);
    }
    parts_.edgeLink.setPreparingLocalTransfer(true);
    parts_.edgeLink.releaseFilePreview(t);
    parts_.edgeLink.setTavrinPull(kHeldPull);
    pullMirrored_ = false;
}

// Ends the wait begun by beginSending. Both outcomes first give the link back; failure then drops
// the transfer clock and burst and lets the light close, while success leaves the closing to the
// receipt's task.
void SideSend::finish(bool success, std::optional<double> confirmedAt) {
    const double t = now();
    receipt_.waitingForReceipt = false;
    retractingTransfer_ = false;
    parts_.edgeLink.setPreparingLocalTransfer(false);
    parts_.edgeLink.setTavrinPull(std::nullopt);
    pullMirrored_ = false;
    if (!success) {
        parts_.edgeLink.abortOutgoingBatch();
        parts_.edgeLink.finishFilePreview(std::nullopt);
        receipt_.transferStartedAt.reset();
        burst_.reset();
        refreshReceiptTask();
        closeIfIdle();
        return;
    }
    parts_.edgeLink.finishFilePreview(confirmedAt);
    // The receipt on show is sampled before it is overwritten below; the sample is stored as the
    // interrupted one, so that the new receipt has the old picture to start from.
    std::optional<ConfirmationSample> previous;
    if (receipt_.confirmation) {
        previous = receipt_.sample(t, receipt_.transferStartedAt, parts_.reduceMotion());
    }
    // Remembered for closeReceipt, which uses it to choose between fading the run and dropping it
    // outright.
    receipt_.keepsOpen = sideDragPull_.has_value() || parts_.queue.hasJobs(parts_.queueLink);
    // A confirmation time still ahead delays the receipt, one already past counts as now: at t =
    // 10, a time of 10.2 is used as it is and 9.8 becomes 10.
    receipt_.confirmation = TavrinConfirmation::greenReceipt(std::max(t, confirmedAt.value_or(t)),
                                                             parts_.queue.departureEnd(parts_.edge));
    if (previous) {
        receipt_.interrupted = InterruptedReceipt{*previous, t};
    }
    refreshReceiptTask();
    parts_.dropImpact.increment();
}

void SideSend::trackHeldFile(QPointF point, const SideZone& zone, const std::optional<TavrinBottomTarget>& bottomTarget) {
    const QRectF& g = zone.frame;
    double proximity = 0;
    if (!bottomTarget) {
        // The same distance from the edge as dropBoundaryX, so proximity reaches 1 where a side
        // drop becomes ready. With a frame and ramp width of 300 and an inset of 20 the ramp is
        // 154 and the boundary 58.5; a finger 150 from the far edge gives 150 / 241.5, about 0.62.
        const double boundary = zone.inset + 0.25 * zone.ramp();
        const double fromFarEdge = zone.rightEdge ? point.x() - g.left() : g.right() - point.x();
        proximity = fromFarEdge / std::max(g.width() - boundary, 1.0);
    } else {
        const double footer = bottomTarget->footerInset;
        // The height at which the bottom pull reaches 0.75: with a footer of 80 it lies 57 above
        // the bottom of the bounds.
        const double threshold = (bottomTarget->bounds.bottom() - (footer + 52)) + 0.75 * (footer + 20);
        proximity = (point.y() - g.top()) / std::max(threshold - g.top(), 1.0);
    }
    // Not a number counts as 0.
    fileHold_ = FileHold{fileHold_ ? fileHold_->startedAt : now(), clamp01f(static_cast<float>(proximity))};
}

void SideSend::endFileHold() {
    if (!fileHold_) {
        return;
    }
    fileHold_.reset();
    parts_.stopHaptics();
}

void SideSend::trackRetraction(std::optional<double> globalX, std::optional<QUuid> groupID, const SideZone& zone) {
    const double t = now();
    if (!globalX || !groupID) {
        if (!retractingTransfer_) {
            return;
        }
        retractingTransfer_ = false;
        const bool needed = outgoingNeedsTavrin();
        // The light returns to what the remaining holders ask for, since the retraction may have
        // moved it.
        if (needed || sideDragPull_) {
            updateSide(std::max(needed ? kHeldPull : 0.0, sideDragPull_.value_or(0.0)), t);
        }
        return;
    }
    const auto& jobs = parts_.queue.jobs();
    // A group that is no longer among the queue's jobs changes nothing, not even the retracting
    // flag.
    if (std::none_of(jobs.begin(), jobs.end(), [&](const auto& job) { return job.id == *groupID; })) {
        return;
    }
    retractingTransfer_ = true;
    const double pull = zone.pull(*globalX);
    // With nothing else holding the edge, the light follows the finger and may fade. Otherwise it
    // stays at 0.84 or above.
    if (!parts_.queue.needsTavrinWhenRetracting(*groupID, parts_.edge, parts_.queueLink) && !sideDragPull_) {
        if (isEngaged(pull)) {
            updateSide(pull, t);
        } else {
            fadeSide(t);
        }
        return;
    }
    updateSide(std::max({pull, sideDragPull_.value_or(0.0), kHeldPull}), t);
}

void SideSend::commitRetraction() {
    retractingTransfer_ = false;
    // Another send or a running drag still uses the light and the burst, so both are left alone.
    if (!outgoingNeedsTavrin() && !sideDragPull_) {
        burst_.reset();
        fadeSide(now());
    }
}

void SideSend::outgoingNeedsTavrinChanged(bool needed, bool background) {
    if (!needed || background) {
        closeIfIdle();
        return;
    }
    const double t = now();
    receipt_.interruptClosing(t, parts_.reduceMotion());
    refreshReceiptTask();
    updateSide(std::max(sideDragPull_.value_or(0.0), kHeldPull), t);
}

void SideSend::sceneBecameActive() {
    if (outgoingNeedsTavrin()) {
        updateSide(kHeldPull, now());
    }
}

void SideSend::sceneEnteredBackground(bool queueWaiting) {
    sideDragPull_.reset();
    pullMirrored_ = false;
    parts_.edgeLink.setPreparingLocalTransfer(false);
    parts_.edgeLink.setTavrinPull(std::nullopt);
    // A queue that only waits keeps its run, receipt and transfer clock; just the drag and what
    // the link was shown are gone.
    if (queueWaiting) {
        return;
    }
    retractingTransfer_ = false;
    receipt_.waitingForReceipt = false;
    playback_.reset();
    burst_.reset();
    receipt_.transferStartedAt.reset();
    receipt_.confirmation.reset();
    receipt_.interrupted.reset();
    refreshReceiptTask();
}

std::optional<double> SideSend::receiptEnd() const {
    const auto& confirmation = receipt_.confirmation;
    return confirmation ? std::optional(confirmation->closeEnd()) : std::nullopt;
}

void SideSend::refreshReceiptTask() {
    receiptTask_.update(receiptEnd());
}

// Runs once per receipt end. It clears the receipt at that time and then settles the run, unless a
// drag or send has claimed the edge meanwhile.
Task<> SideSend::closeReceipt(std::optional<double> end, CancellationToken token) {
    if (!end) {
        co_return;
    }
    if (!co_await sleepUntilUnchanged(parts_.scheduler, *end, token, end, [this] { return receiptEnd(); })) {
        co_return;
    }
    const bool keptOpen = receipt_.keepsOpen;
    receipt_.confirmation.reset();
    // The key becomes none here, from within the task it belongs to. Nothing below suspends, so
    // the remaining steps still run through in one go.
    refreshReceiptTask();
    // While a newer send waits, the start time is that send's and must survive the old receipt.
    if (!receipt_.waitingForReceipt) {
        receipt_.transferStartedAt.reset();
    }
    if (outgoingNeedsTavrin() || sideDragPull_ || receipt_.waitingForReceipt) {
        co_return;
    }
    // A receipt that kept the edge fully visible lets it fade now; any other already faded with it.
    if (keptOpen) {
        fadeSide(now());
    } else {
        playback_.reset();
    }
}

} // namespace tavrin::surface
