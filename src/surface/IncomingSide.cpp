/*
 * Keeps the incoming light in step with what the peer and the file link report. The event methods
 * edit one optional run, a transfer start time and a green receipt, then end in changed(), which
 * hands the receipt's end to a keyed task and reports when the run appears or goes. Once
 * landArrival() gives the receipt a hold time, that task sleeps until the receipt has closed and
 * clears it. The transfer start outlives single events, so a missing pull does not fade the light
 * halfway through a batch.
 */
#include "surface/IncomingSide.h"

#include "surface/Playback.h"

#include <cmath>
#include <limits>

namespace tavrin::surface {

// The run's callback and the task both capture this, so the object must stay at one address. The
// task is declared last and is therefore destroyed first, before the state its coroutine uses.
IncomingSide::IncomingSide(Parts parts)
    : parts_(std::move(parts)), run_(parts_.scheduler, [this] { changed(); }),
      receiptTask_(parts_.scheduler, [this](std::optional<double> end, CancellationToken token) {
          return closeReceipt(end, std::move(token));
      }) {}

double IncomingSide::now() const {
    return parts_.scheduler.clock().mediaTime();
}

void IncomingSide::changed() {
    refreshReceiptTask();
    if (hadRun_ != run_.has_value()) {
        // Stored before the callback runs, so a callback that comes back into changed() does not
        // report the same change again.
        hadRun_ = run_.has_value();
        if (parts_.runChanged) {
            parts_.runChanged();
        }
    }
}

void IncomingSide::editRun(double pull, bool replaceFading) {
    const double t = now();
    run_.edit([&](std::optional<Playback>& run) {
        // With replaceFading a fading run is thrown away and a new one opens from zero; without
        // it, retarget() brings the fading light back up from its present visibility.
        if (!run || (replaceFading && run->isFading())) {
            run.emplace(t, pull, TavrinDirection::exit);
        } else {
            run->retarget(pull, t);
        }
    });
}

QUuid IncomingSide::beginArrival(double scheduledAt) {
    const double t = now();
    editRun(kHeldPull, false);
    if (!transferStartedAt_) {
        transferStartedAt_ = t;
    }
    const QUuid id = QUuid::createUuid();
    // A second arrival takes over the id, so landing the first one afterwards does nothing.
    arrivalID_ = id;
    confirmation_ =
        TavrinConfirmation::greenReceipt(std::max(scheduledAt, t), std::numeric_limits<double>::infinity());
    changed();
    return id;
}

void IncomingSide::landArrival(const QUuid& id, double landingAt) {
    if (arrivalID_ != id || !confirmation_) {
        return;
    }
    // The id may refer to arrivalID_ itself, as it does from landPendingArrival(), so it must not
    // be read after this reset.
    arrivalID_.reset();
    confirmation_->holdUntil = landingAt;
    changed();
}

void IncomingSide::landPendingArrival() {
    if (arrivalID_) {
        landArrival(*arrivalID_, now());
    }
}

void IncomingSide::announceDestination(link::Destination destination) {
    if (destination_ && *destination_ == destination && !confirmation_) {
        return;
    }
    run_.reset();
    arrivalID_.reset();
    confirmation_.reset();
    transferStartedAt_.reset();
    destination_ = destination;
    changed();
}

void IncomingSide::followRemotePull(std::optional<double> pull) {
    // During a transfer or a receipt a missing pull leaves the run untouched; only a bare pull
    // preview fades at once.
    const bool canFade = !transferStartedAt_ && !confirmation_;
    const double t = now();
    run_.edit([&](std::optional<Playback>& run) { updateIncomingPlayback(run, pull, canFade, t); });
    // The peer let go after its preview had ended: nothing holds the transfer's light open any more.
    if (!pull) {
        closeIfNothingHolds();
    }
    changed();
}

void IncomingSide::beginTransfer(double startedAt) {
    transferStartedAt_ = startedAt;
    confirmation_.reset();
    arrivalID_.reset();
    // A run still fading from an earlier batch is replaced, so the new transfer opens from the
    // start.
    editRun(kHeldPull, true);
    parts_.stopHaptics();
    changed();
}

void IncomingSide::fadeUnlessHeld() {
    if (confirmation_ || parts_.remotePull()) {
        return;
    }
    const double t = now();
    run_.edit([&](std::optional<Playback>& run) { fadeSidePlayback(run, t); });
}

void IncomingSide::closeIfNothingHolds() {
    if (!transferStartedAt_ || confirmation_ || parts_.remotePull() || previewReleasedAt_ || receptionOpen_) {
        return;
    }
    transferStartedAt_.reset();
    fadeUnlessHeld();
}

void IncomingSide::previewReleased(std::optional<double> releasedAt) {
    if (releasedAt == previewReleasedAt_) {
        return;
    }
    previewReleasedAt_ = releasedAt;
    if (releasedAt) {
        if (!transferStartedAt_) {
            beginTransfer(*releasedAt);
        }
        return;
    }
    if (!confirmation_ && !parts_.remotePull()) {
        transferStartedAt_.reset();
        fadeUnlessHeld();
        changed();
    }
}

void IncomingSide::receiveFile(const link::FileReception& reception) {
    switch (reception.kind) {
    case link::FileReception::Kind::Started:
        receptionOpen_ = true;
        // Later files of a batch, or a preview released earlier, find the transfer running and
        // keep its start time.
        if (!transferStartedAt_) {
            beginTransfer(reception.startedAt.value_or(now()));
        }
        return;
    case link::FileReception::Kind::Saved:
        if (reception.final) {
            receptionOpen_ = false;
            parts_.success.increment();
            // Its items land through arrivals, whose receipt then holds the light; a batch with nothing
            // to land (no tab takes it) closes the light here.
            closeIfNothingHolds();
            changed();
        }
        return;
    case link::FileReception::Kind::PhotoSaveFailed:
    case link::FileReception::Kind::Interrupted:
        receptionOpen_ = false;
        transferStartedAt_.reset();
        fadeUnlessHeld();
        changed();
        return;
    }
}

void IncomingSide::clear() {
    receptionOpen_ = false;
    run_.reset();
    arrivalID_.reset();
    transferStartedAt_.reset();
    confirmation_.reset();
    changed();
}

std::optional<double> IncomingSide::receiptEnd() const {
    if (!confirmation_) {
        return std::nullopt;
    }
    const double end = confirmation_->closeEnd();
    return std::isfinite(end) ? std::optional<double>(end) : std::nullopt;
}

void IncomingSide::refreshReceiptTask() {
    receiptTask_.update(receiptEnd());
}

Task<> IncomingSide::closeReceipt(std::optional<double> end, CancellationToken token) {
    if (!end) {
        co_return;
    }
    // The end is read again through receiptEnd(), so a receipt that has changed meanwhile is not
    // closed by this older wait.
    if (!co_await sleepUntilUnchanged(parts_.scheduler, *end, token, end, [this] { return receiptEnd(); })) {
        co_return;
    }
    confirmation_.reset();
    arrivalID_.reset();
    // The peer may already pull the next item: then the run goes on toward its pull.
    if (const std::optional<double> pull = parts_.remotePull()) {
        if (run_.has_value()) {
            const double t = now();
            run_.edit([&](std::optional<Playback>& run) { run->retarget(*pull, t); });
        }
    } else {
        transferStartedAt_.reset();
        run_.reset();
    }
    // Comes last because it updates the very task this coroutine runs in; the state must be
    // settled by then.
    changed();
}

} // namespace tavrin::surface
