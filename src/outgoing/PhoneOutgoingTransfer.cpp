/*
 * Runs queued sends one after another, each as a coroutine on the scheduler. A send is queued and
 * its surface released; the front job then waits until its link is free and the app is in the
 * foreground, sends, removes itself from the queue, reports the outcome and starts the next. While
 * operation_ is set, the first job belongs to a running task: cancelling it only signals its token
 * and the task cleans up, whereas the other jobs are dropped on the spot. Pulling a stack back
 * cancels its job but keeps a copy of the stack until the returning cards have landed.
 */
#include "PhoneOutgoingTransfer.h"

#include "OutgoingLink.h"
#include "link/transfer/FileTransferError.h"

#include <algorithm>

namespace tavrin::outgoing {

using Edge = link::TavrinFilePreview::Edge;
using link::FileTransferError;
using link::FileTransferFailure;

QString description(InterruptedTransfer reason) {
    switch (reason) {
    case InterruptedTransfer::Background:
        return QStringLiteral("The transfer stopped when Tavrin went into the background.");
    }
    return {};
}

namespace {

// The error must not be null. The catch for InterruptedTransferError has to stand before the one
// for std::exception, its base class, or the user would see the what() text instead of the
// description. A thrown value of another kind gives an empty message.
QString describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const FileTransferFailure& failure) {
        return link::description(failure.error());
    } catch (const InterruptedTransferError& interruption) {
        return description(interruption.reason());
    } catch (const std::exception& other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return {};
    }
}

bool isCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

// Suspends the waiting job until its link or the background flag changes, or its token is cancelled. It
// resumes on the scheduler's next turn, never inside the change that woke it.
class PhoneOutgoingTransfer::NextChange {
public:
    NextChange(PhoneOutgoingTransfer& queue, OutgoingLink& link, CancellationToken token)
        : queue_(queue), link_(link), token_(std::move(token)) {}

    // With a token already cancelled the job does not suspend, and await_resume throws straight
    // away.
    bool await_ready() const { return token_.isCancelled(); }

    void await_suspend(std::coroutine_handle<> waiter) {
        auto wake = [this, waiter] {
            // The link, the background flag and the token share this wake-up and may all fire
            // before the job resumes. Only the first may schedule it, since resuming the same
            // suspension twice is undefined.
            if (woken_) {
                return;
            }
            woken_ = true;
            // Resuming directly would let await_resume tear down the registrations while one of
            // their callbacks is still running.
            resume_ = queue_.scheduler_.after(0, [waiter] { waiter.resume(); });
        };
        observation_ = link_.observe(wake);
        queue_.backgroundWatcher_ = wake;
        cancellation_ = token_.onCancel(wake);
    }

    void await_resume() {
        // All three wake-ups capture this object, so they are dropped before the check below,
        // which may throw and end its life.
        queue_.backgroundWatcher_ = nullptr;
        observation_.reset();
        cancellation_.reset();
        token_.checkCancellation();
    }

private:
    PhoneOutgoingTransfer& queue_;
    OutgoingLink& link_;
    CancellationToken token_;
    bool woken_ = false;
    OutgoingLink::Observation observation_;
    CancellationRegistration cancellation_;
    ScheduledWork resume_;
};

// startNext calls shared_from_this, which throws unless a shared_ptr owns the queue.
std::shared_ptr<PhoneOutgoingTransfer> PhoneOutgoingTransfer::create(Scheduler& scheduler) {
    return std::make_shared<PhoneOutgoingTransfer>(scheduler);
}

PhoneOutgoingTransfer::PhoneOutgoingTransfer(Scheduler& scheduler)
    : scheduler_(scheduler), previews_(scheduler, [this] { Q_EMIT previewsChanged(); }) {}

PhoneOutgoingTransfer::~PhoneOutgoingTransfer() = default;

bool PhoneOutgoingTransfer::enqueue(OutgoingSend send) {
    OutgoingLink& link = *send.link;
    const auto peer = link.pairedServiceName();
    // A paired link that is merely not connected is accepted, and its job waits. A refused send
    // gets neither its release nor its completion called.
    if (!peer || link.status() == link::Status::Unpaired || link.status() == link::Status::Pairing) {
        recordFailure(link::description(FileTransferError::Disconnected), send.toPhone);
        return false;
    }
    // A new send hides the previous failure only when nothing else is queued.
    if (jobs_.empty()) {
        setFailure(std::nullopt);
    }
    // The peer's name is stored so that a later pairing with another device fails the job instead
    // of sending to the wrong one. The surface's controls are copied, not moved, because release
    // is still called on them below.
    Job job{
        .id = send.snapshot ? send.snapshot->id : QUuid::createUuid(),
        .link = &link,
        .tavrin = send.tavrin,
        .location = send.location,
        .peer = *peer,
        .toPhone = send.toPhone,
        .revealTiles = std::move(send.revealTiles),
        .send = std::move(send.send),
        .completion = std::move(send.completion),
    };
    jobs_.push_back(std::move(job));
    const double releasedAt = send.tavrin.release();
    if (send.snapshot) {
        previews_.add(*send.snapshot, send.source, send.toPhone ? Edge::Right : Edge::Left, releasedAt);
    }
    Q_EMIT jobsChanged();
    startNext();
    return true;
}

void PhoneOutgoingTransfer::startNext() {
    if (operation_ || jobs_.empty()) {
        return;
    }
    // The job is copied because the original stays at the front of the queue during the run, where
    // isSending, cancel and retract look for it.
    Job job = jobs_.front();
    // This only picks the phase to show until the task's first turn; run checks the link again,
    // including its peer, before it sends.
    const bool ready =
        job.link->status() == link::Status::Connected && !job.link->isTransferring() && !backgrounded_;
    setPhase(ready ? Phase::Sending : Phase::Waiting);
    // A mark left by the previous job would make this one's failure look like a background
    // interruption.
    interruptedInBackground_ = false;
    // Set before the task is detached, since the token comes from it and a nested startNext must
    // find the queue busy.
    operation_.emplace();
    detach(runKeepingAlive(shared_from_this(), std::move(job), operation_->token()));
}

// The self parameter lives in this coroutine's frame and so holds the queue until run has
// finished; run itself has only a plain this pointer.
Task<> PhoneOutgoingTransfer::runKeepingAlive(std::shared_ptr<PhoneOutgoingTransfer> self, Job job,
                                              CancellationToken token) {
    co_await self->run(std::move(job), std::move(token));
}

Task<> PhoneOutgoingTransfer::run(Job job, CancellationToken token) {
    bool sendStarted = false;
    std::optional<double> confirmedAt;
    std::exception_ptr error;
    try {
        // The task starts on the next turn, never inside the call that queued the send.
        co_await sleepFor(scheduler_, 0, token);
        if (!isAvailable(job)) {
            setPhase(Phase::Waiting);
            co_await waitForAvailability(job, token);
        }
        token.checkCancellation();
        // The link may have changed again by the time the wait hands back control. The job then
        // fails rather than waiting a second time.
        if (!isAvailable(job)) {
            throw FileTransferFailure(FileTransferError::Disconnected);
        }
        if (const OutgoingPreview* preview = previews_.find(job.id)) {
            OutgoingPreviews::publish(*preview, *job.link);
        } else {
            // No stale drag preview stays on the peer.
            job.link->clearFilePreview(false);
        }
        setPhase(Phase::Sending);
        job.tavrin.beginSending(job.location);
        // Set only once beginSending has returned, so that finish is never called for an animation
        // that did not begin.
        sendStarted = true;
        // A strong pointer would let a send that holds on to this callback keep the queue alive
        // after the job has ended.
        std::weak_ptr<PhoneOutgoingTransfer> weak = weak_from_this();
        OutgoingSend::Acknowledge acknowledge = [weak, stackID = job.id](const QUuid& itemID,
                                                                         std::optional<double> at) {
            if (auto self = weak.lock()) {
                self->previews_.acknowledge(itemID, stackID, at);
            }
        };
        auto sending = job.send(std::move(acknowledge), token);
        confirmedAt = co_await std::move(sending);
    } catch (...) {
        error = std::current_exception();
    }

    // The first entry is still this job: new sends go to the back, and the cancel methods leave
    // the running job in place. The callbacks used below belong to this coroutine's own copy.
    jobs_.erase(jobs_.begin());
    Q_EMIT jobsChanged();
    if (!error) {
        // Items without a confirmation of their own get their departure now, using the time the
        // send returned.
        previews_.acknowledgeRemaining(job.id, confirmedAt);
        job.tavrin.finish(true, confirmedAt);
        job.completion(nullptr);
    } else {
        // A cancelled token keeps any error quiet, whatever the send threw. Going into the
        // background cancels the token too, so its flag is tested separately: that failure is
        // shown, and the completion receives the interruption instead of the cancellation.
        const bool quiet = token.isCancelled() || isCancellation(error);
        const std::exception_ptr reported =
            interruptedInBackground_ ? std::make_exception_ptr(InterruptedTransferError(InterruptedTransfer::Background))
                                     : error;
        previews_.discardUnsent(job.id);
        // Only a started send has put the surface into its sending state.
        if (sendStarted) {
            job.tavrin.finish(false, std::nullopt);
        }
        if (interruptedInBackground_ || !quiet) {
            recordFailure(describe(reported), job.toPhone);
        }
        job.completion(reported);
    }
    // Cleared only after the completion has run, so a startNext from inside it does nothing and
    // isRunning stays true while the job's functions are in use. It must be clear before the call
    // below, which would otherwise return at once.
    operation_.reset();
    if (jobs_.empty()) {
        setPhase(Phase::Idle);
    }
    startNext();
    // When another job follows directly, no signal is sent for this one; it comes once the queue
    // has no task left.
    if (!operation_) {
        Q_EMIT runEnded();
    }
}

bool PhoneOutgoingTransfer::isAvailable(const Job& job) const {
    // A link without a pairing yields an empty optional, which never equals the stored name.
    return !backgrounded_ && job.link->pairedServiceName() == job.peer &&
           job.link->status() == link::Status::Connected && !job.link->isTransferring();
}

Task<> PhoneOutgoingTransfer::waitForAvailability(const Job& job, CancellationToken token) {
    // A wake-up says only that something changed, so every condition is tested anew. The pairing
    // comes before availability because a job whose peer is gone would otherwise wait on without
    // an end.
    for (;;) {
        token.checkCancellation();
        // Unpaired, or paired to another device, while the job waited.
        if (job.link->pairedServiceName() != job.peer) {
            throw FileTransferFailure(FileTransferError::Disconnected);
        }
        if (isAvailable(job)) {
            co_return;
        }
        co_await NextChange(*this, *job.link, token);
    }
}

// The positions must be ascending and must not include the running job. They are erased from the
// back so that the rest stay valid: with 1 and 3, erasing 1 first would make 3 point at the job
// that was fourth.
void PhoneOutgoingTransfer::cancelPendingJobs(const std::vector<std::size_t>& positions) {
    for (auto position = positions.rbegin(); position != positions.rend(); ++position) {
        Job job = std::move(jobs_[*position]);
        jobs_.erase(jobs_.begin() + static_cast<std::ptrdiff_t>(*position));
        previews_.discardUnsent(job.id);
        // The job was moved out of the queue, so its completion runs after its entry is gone. No
        // failure is recorded and finish is not called, as its sending never began.
        job.completion(std::make_exception_ptr(CancellationError()));
    }
    if (!positions.empty()) {
        Q_EMIT jobsChanged();
    }
    // A running job is still in the queue here, so its phase is left alone.
    if (jobs_.empty()) {
        setPhase(Phase::Idle);
    }
}

void PhoneOutgoingTransfer::dismissFailure() {
    setFailure(std::nullopt);
}

void PhoneOutgoingTransfer::appDidEnterBackground() {
    setBackgrounded(true);
    // A job that is already cancelled is not marked, so a send the user stopped shows no
    // background failure. The mark is set before the cancellation because run reads it to choose
    // the error it reports.
    if (phase_ == Phase::Sending && operation_ && !operation_->isCancelled()) {
        interruptedInBackground_ = true;
        operation_->cancel();
    }
}

void PhoneOutgoingTransfer::appDidBecomeActive() {
    // Clearing the flag wakes a job that is waiting for it; startNext matters only when no task is
    // running.
    setBackgrounded(false);
    startNext();
}

void PhoneOutgoingTransfer::cancel(OutgoingLink& link, bool toPhone) {
    if (failure_ && failure_->toPhone == toPhone) {
        setFailure(std::nullopt);
    }
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < jobs_.size(); ++i) {
        if (jobs_[i].link == &link) {
            positions.push_back(i);
        }
    }
    // The positions are ascending, so the running job can only be the first of them. If jobs 0 and
    // 2 use this link and job 0 is running, job 2 is dropped here and job 0 gets the cancellation.
    const bool runningIsOurs = operation_ && !positions.empty() && positions.front() == 0;
    std::vector<std::size_t> pending(positions.begin() + (runningIsOurs ? 1 : 0), positions.end());
    // The waiting jobs go first, so the running one cannot hand over to any of them when it ends.
    cancelPendingJobs(pending);
    if (runningIsOurs) {
        operation_->cancel();
    }
}

void PhoneOutgoingTransfer::cancel(std::optional<QUuid> id) {
    if (jobs_.empty()) {
        return;
    }
    const QUuid target = id.value_or(jobs_.front().id);
    const auto found = std::find_if(jobs_.begin(), jobs_.end(), [&](const Job& job) { return job.id == target; });
    if (found == jobs_.end()) {
        return;
    }
    const auto position = static_cast<std::size_t>(found - jobs_.begin());
    // The running job must stay in the queue until its task ends, because run erases the first
    // entry itself.
    if (position == 0 && operation_) {
        operation_->cancel();
    } else {
        cancelPendingJobs({position});
    }
}

void PhoneOutgoingTransfer::cancelAll() {
    std::vector<std::size_t> pending;
    // Starts at 1 while a task runs, which leaves the front job for that task to remove.
    for (std::size_t i = operation_ ? 1 : 0; i < jobs_.size(); ++i) {
        pending.push_back(i);
    }
    cancelPendingJobs(pending);
    if (operation_) {
        operation_->cancel();
    }
}

bool PhoneOutgoingTransfer::isSending(const OutgoingLink& link) const {
    // The phase describes the front job alone, so a job further back never counts as sending.
    return phase_ == Phase::Sending && !jobs_.empty() && jobs_.front().link == &link;
}

bool PhoneOutgoingTransfer::hasJobs(const OutgoingLink& link) const {
    return std::any_of(jobs_.begin(), jobs_.end(), [&](const Job& job) { return job.link == &link; });
}

bool PhoneOutgoingTransfer::needsTavrinWhenRetracting(const QUuid& stackID, Edge edge,
                                                      const OutgoingLink& link) const {
    // Three things keep the opening: another job on this link, another stack still drawn on this
    // edge, or a card of this stack that is already departing. Jobs are matched by link but stacks
    // by edge, so a stack from a different link counts too.
    for (const auto& job : jobs_) {
        if (job.link == &link && job.id != stackID) {
            return true;
        }
    }
    for (const auto& preview : previews_.list()) {
        if (preview.edge != edge) {
            continue;
        }
        const auto visible = preview.visibleItemIDs();
        if (visible.empty()) {
            continue;
        }
        if (preview.id() != stackID) {
            return true;
        }
        if (std::any_of(visible.begin(), visible.end(), [&](const QUuid& id) { return preview.departures.contains(id); })) {
            return true;
        }
    }
    return false;
}

bool PhoneOutgoingTransfer::retract(const QUuid& stackID, std::map<QUuid, int> stackIndices, QSizeF offset,
                                    double layoutTime) {
    if (retraction_) {
        return false;
    }
    const auto job = std::find_if(jobs_.begin(), jobs_.end(), [&](const Job& j) { return j.id == stackID; });
    if (job == jobs_.end()) {
        return false;
    }
    const OutgoingPreview* preview = previews_.find(stackID);
    if (!preview) {
        return false;
    }
    // Cards already leaving cannot come back.
    std::erase_if(stackIndices, [&](const auto& entry) { return preview->departures.contains(entry.first); });
    if (stackIndices.empty()) {
        return false;
    }
    // Copied now, because the cancel below may destroy the job that holds it.
    retractionCleanup_ = job->revealTiles;
    // The stack is copied since cancelling can drop it from the list. The signal goes out before
    // the cancel, so listeners know of the returning cards before the stack disappears.
    retraction_ = Retraction{*preview, std::move(stackIndices), offset, layoutTime};
    Q_EMIT retractionChanged();
    cancel(std::optional<QUuid>(stackID));
    return true;
}

void PhoneOutgoingTransfer::finishRetraction(const QUuid& stackID) {
    if (!retraction_ || retraction_->id() != stackID) {
        return;
    }
    // Collected before the reset below destroys the map they come from.
    std::set<QUuid> itemIDs;
    for (const auto& [itemID, index] : retraction_->stackIndices) {
        itemIDs.insert(itemID);
    }
    // The stored state is cleared before the callback runs, so a new pull-back started from inside
    // it is not wiped out.
    auto cleanup = std::move(retractionCleanup_);
    retractionCleanup_ = nullptr;
    retraction_.reset();
    Q_EMIT retractionChanged();
    if (cleanup) {
        cleanup(itemIDs);
    }
}

void PhoneOutgoingTransfer::setPhase(Phase phase) {
    if (phase_ != phase) {
        phase_ = phase;
        Q_EMIT phaseChanged();
    }
}

void PhoneOutgoingTransfer::setFailure(std::optional<Failure> failure) {
    // Clearing when nothing is shown sends no signal, but a failure that replaces another always
    // does.
    if (!failure && !failure_) {
        return;
    }
    failure_ = std::move(failure);
    Q_EMIT failureChanged();
}

void PhoneOutgoingTransfer::recordFailure(const QString& message, bool toPhone) {
    // The fresh id tells two failures with the same message apart.
    setFailure(Failure{QUuid::createUuid(), message, toPhone});
}

void PhoneOutgoingTransfer::setBackgrounded(bool backgrounded) {
    if (backgrounded_ == backgrounded) {
        return;
    }
    backgrounded_ = backgrounded;
    Q_EMIT backgroundedChanged();
    // The flag is already updated when the job wakes and tests it. Calling a copy keeps the
    // function alive even if the member is cleared meanwhile.
    if (auto watcher = backgroundWatcher_) {
        watcher();
    }
}

} // namespace tavrin::outgoing
