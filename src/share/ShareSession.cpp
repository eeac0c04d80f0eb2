/*
 * Takes one share from its items to the desktop by running two states side by side: the phase
 * follows loading, sending and leaving, and the route follows the search for the desktop.
 * Whichever becomes Ready last schedules the send, and once that begins the link's reports no
 * longer move the route. Timers, link reports and two detached coroutines drive the states, and
 * changed() is emitted when one really differs. The owner calls make() and start(), then ends the
 * session with finishLeaving() or cancel().
 */
#include "ShareSession.h"

#include "ShareError.h"
#include "link/transfer/FileTransferError.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace tavrin::share {
namespace {

using PhaseKind = ShareSession::Phase::Kind;
using RouteKind = ShareSession::Route::Kind;

const QString kNoPhotoAccess = QStringLiteral("Allow Photos access in Tavrin before sharing.");
const QString kLoadingTooLong = QStringLiteral("The shared items didn’t finish loading.");
const QString kCouldNotOpen = QStringLiteral("The shared items couldn’t be opened.");
const QString kNoLocalNetwork =
    QStringLiteral("Allow local network access for Tavrin in iPhone Settings, then share again.");
const QString kMacFound = QStringLiteral("Your Mac was found. Reopen Tavrin on your Mac, then tap Retry.");
const QString kNothingFound = QStringLiteral("Open Tavrin on both devices. Once they’re connected, share again.");
const QString kReceived = QStringLiteral("Received on Mac");

} // namespace

// start() and sendIfReady() use shared_from_this(), so the session must be owned by a shared
// pointer. The observer holds a raw pointer so that the link does not keep the session alive; the
// destructor removes it, which means the link has to outlive the session.
std::shared_ptr<ShareSession> ShareSession::make(Environment environment, std::vector<SharedItem> items,
                                                 ShareRequest& request) {
    std::shared_ptr<ShareSession> session(new ShareSession(environment, std::move(items), request));
    // The link's current pair arrives before start() and is ignored there.
    session->environment_.link.observe(
        [raw = session.get()](link::Status status, std::optional<QString> name) { raw->handleLink(status, name); });
    return session;
}

ShareSession::ShareSession(Environment environment, std::vector<SharedItem> items, ShareRequest& request)
    : environment_(environment), items_(std::move(items)), request_(request) {}

ShareSession::~ShareSession() {
    environment_.link.observe(nullptr);
}

void ShareSession::start() {
    if (started_ || finished_) {
        return;
    }
    started_ = true;
    if (!checkPhotoAccess()) {
        return;
    }
    preparationDeadline_ = environment_.scheduler.after(kPreparationLimit, [this] {
        if (phase_.kind != PhaseKind::Preparing) {
            return;
        }
        // Cancelled first, so that prepare() does not report a failure of its own over this text.
        preparation_.cancel();
        failLoading(kLoadingTooLong);
    });
    // Loading and the search run side by side. The search starts first: a load that fails at once
    // must find the link started, so that its failure stops it.
    connect();
    // Raised before the coroutine starts, because prepare() may run to its end at once and lower
    // it again.
    preparing_ = true;
    detach(prepare(shared_from_this(), preparation_.token()));
}

// The self parameter keeps the session alive across each co_await, even when its owner has let go
// of it.
Task<> ShareSession::prepare(std::shared_ptr<ShareSession> self, CancellationToken token) {
    try {
        auto received = SharePayload::receive(items_, environment_.temporaryFolder, environment_.worker, token);
        SharePayload payload = co_await std::move(received);
        // The session may have been finished, or its deadline passed, during the wait; without
        // this check a late result would still make the phase Ready.
        token.checkCancellation();
        payload_ = std::move(payload);
        files_ = payload_->files;
        setPhase({PhaseKind::Ready, {}});
        preparationDeadline_.cancel();
        scheduleSendIfReady();
        // The picture is made after the phase is Ready and the deadline cancelled, so a slow
        // thumbnail neither holds up the send nor counts as slow loading.
        auto thumbnail = leadingThumbnail(*payload_, environment_.worker);
        auto picture = co_await std::move(thumbnail);
        if (!token.isCancelled() && !finished_ && picture) {
            preview_ = std::move(picture);
            Q_EMIT changed();
        }
    } catch (const CancellationError&) {
        // Cancelled by finishing or by the deadline, which says what happened itself.
    } catch (const ShareError& error) {
        if (!finished_ && !token.isCancelled()) {
            failLoading(error.description().isEmpty() ? kCouldNotOpen : error.description(), error.detail());
        }
    } catch (const std::exception&) {
        if (!finished_ && !token.isCancelled()) {
            failLoading(kCouldNotOpen);
        }
    }
    preparing_ = false;
    settleIfDone();
    (void)self;
}

// The phase becomes Failed before the link is stopped, so that a report made from inside
// setActive(false) is ignored by handleLink().
void ShareSession::failLoading(const QString& text, const QString& detail) {
    setPhase({PhaseKind::Failed, text, detail});
    preparationDeadline_.cancel();
    connectionDeadline_.cancel();
    environment_.link.setActive(false);
}

// Asked again before each search and before the send, since access may have changed since start().
// A refusal fails the session and stops the link.
bool ShareSession::checkPhotoAccess() {
    if (environment_.photoAccess.hasInteractiveAccess()) {
        return true;
    }
    scheduledSend_.cancel();
    connectionDeadline_.cancel();
    setPhase({PhaseKind::Failed, kNoPhotoAccess});
    environment_.link.setActive(false);
    return false;
}

void ShareSession::connect() {
    if (!checkPhotoAccess()) {
        return;
    }
    scheduledSend_.cancel();
    connectionDeadline_.cancel();
    ShareLink& link = environment_.link;
    // Switching off first makes this a new activation. Clearing the issue keeps an old one from
    // choosing the text if this search runs out of time.
    link.setActive(false);
    link.clearIssue();
    // Set before the link is activated, because the link may report from inside setActive(true)
    // and handleLink() ignores reports while the route is Unavailable.
    setRoute({RouteKind::Looking, {}});
    link.setActive(true);
    if (!link.hasPairing()) {
        setRoute({RouteKind::Unpaired, {}});
        link.setActive(false);
        return;
    }
    // A connection reported during activation has already made the route Ready, and then no
    // deadline is needed.
    if (route_.kind == RouteKind::Looking) {
        waitForMac();
    }
}

void ShareSession::waitForMac() {
    connectionDeadline_ = environment_.scheduler.after(kConnectionLimit, [this] {
        if (route_.kind != RouteKind::Looking) {
            return;
        }
        const ShareLink& link = environment_.link;
        // An issue outranks a desktop that was seen, and the general advice appears only when
        // there is neither.
        const QString& text = link.hasIssue() ? kNoLocalNetwork : link.foundSharePeer() ? kMacFound : kNothingFound;
        setRoute({RouteKind::Unavailable, text});
        environment_.link.setActive(false);
    });
}

// Reports count from start() until the transfer begins. An Unavailable route ignores them too, so
// it stays until retry() starts a new search.
bool ShareSession::canChangeRoute() const {
    return started_ && !finished_ && !didStartTransfer_ &&
           (phase_.kind == PhaseKind::Preparing || phase_.kind == PhaseKind::Ready) &&
           route_.kind != RouteKind::Unavailable;
}

void ShareSession::handleLink(link::Status status, const std::optional<QString>& name) {
    if (!canChangeRoute()) {
        return;
    }
    // A connection without a name is not enough: if the route was Ready, such a report reaches the
    // last branch and the search resumes.
    if (status == link::Status::Connected && name) {
        connectionDeadline_.cancel();
        setRoute({RouteKind::Ready, *name});
        // A further report, such as a new name, updates the route but leaves a send that is
        // already scheduled at its original time.
        scheduleSendIfReady();
    } else if (status == link::Status::Unpaired && !environment_.link.hasPairing() &&
               route_.kind == RouteKind::Looking) {
        connectionDeadline_.cancel();
        setRoute({RouteKind::Unpaired, {}});
    } else if (route_.kind == RouteKind::Ready) {
        // The desktop went away or withdrew its name before the send began.
        scheduledSend_.cancel();
        setRoute({RouteKind::Looking, {}});
        waitForMac();
    }
}

void ShareSession::scheduleSendIfReady() {
    if (finished_ || didStartTransfer_ || phase_.kind != PhaseKind::Ready || route_.kind != RouteKind::Ready ||
        scheduledSend_.isScheduled()) {
        return;
    }
    scheduledSend_ = environment_.scheduler.after(kSendDelay, [this] {
        // Cleared before the attempt, so that a later report can schedule another send if
        // sendIfReady() holds back.
        scheduledSend_ = {};
        sendIfReady();
    });
}

void ShareSession::sendIfReady() {
    // Everything is tested again because the phase, the route and the link can change during the
    // delay.
    if (finished_ || didStartTransfer_ || phase_.kind != PhaseKind::Ready || route_.kind != RouteKind::Ready) {
        return;
    }
    if (!checkPhotoAccess()) {
        return;
    }
    const ShareLink& link = environment_.link;
    if (link.status() != link::Status::Connected || !link.shareDestinationName() || !payload_) {
        return;
    }
    // From here handleLink() ignores the link, so transfer() checks the status itself before each
    // file.
    didStartTransfer_ = true;
    sendingStartedAt_ = environment_.scheduler.clock().mediaTime();
    const bool sizesKnown =
        !files_.empty() && std::all_of(files_.begin(), files_.end(), [](const auto& file) { return file.byteCount; });
    double total = 0;
    if (sizesKnown) {
        for (const auto& file : files_) {
            // An empty file counts as 1, so files of 0 and 99 bytes make a total of 100. If one
            // size is unknown the total stays 0, which switches the percentage off while
            // sentCount_ still advances.
            total += static_cast<double>(std::max<std::int64_t>(*file.byteCount, 1));
        }
    }
    updateProgress(0, total);
    setPhase({PhaseKind::Sending, {}});
    transferring_ = true;
    detach(transfer(shared_from_this(), files_, total, transferCancellation_.token()));
}

Task<> ShareSession::transfer(std::shared_ptr<ShareSession> self, std::vector<SharePayload::File> files, double total,
                              CancellationToken token) {
    ShareLink& link = environment_.link;
    double processed = 0;
    try {
        for (std::size_t i = 0; i < files.size(); ++i) {
            token.checkCancellation();
            if (link.role() != link::Role::Phone || link.status() != link::Status::Connected) {
                throw link::FileTransferFailure(link::FileTransferError::Disconnected);
            }
            if (!link.supportsBatches()) {
                throw link::FileTransferFailure(link::FileTransferError::UpdateMac);
            }
            // Each file's counter starts at the sum of the files before it. With files of 300 and
            // 100 bytes, a 50-byte chunk of the second gives 350 of 400, shown as 87 percent.
            auto counter = std::make_shared<double>(processed);
            link::FileSend request;
            request.path = files[i].path;
            request.name = QFileInfo(files[i].path).fileName();
            request.allowEmpty = true;
            request.final = i + 1 == files.size();
            request.onChunkProcessed = [this, counter, total](std::int64_t bytes) {
                *counter += static_cast<double>(bytes);
                updateProgress(*counter, total);
            };
            auto sent = link.sendFile(std::move(request), token);
            co_await std::move(sent);
            sentCount_ = static_cast<int>(i + 1);
            Q_EMIT changed();
            // Advances by the file's counted size rather than by the reported chunks, so the next
            // file starts from the right sum whatever was reported.
            processed += files[i].byteCount ? static_cast<double>(std::max<std::int64_t>(*files[i].byteCount, 1)) : 1;
            updateProgress(processed, total);
        }
    } catch (...) {
        // The reason is not shown: the count tells how far the batch got.
    }
    transferring_ = false;
    // finish() has already stopped the link, so a session that ended during the transfer only has
    // to settle.
    if (finished_) {
        settleIfDone();
        co_return;
    }
    link.abortOutgoingBatch();
    if (sentCount_ == static_cast<int>(files.size())) {
        showConfirmation();
    } else {
        setPhase({PhaseKind::TransferFailed, {}});
        link.setActive(false);
    }
    (void)self;
}

void ShareSession::updateProgress(double processed, double total) {
    if (total <= 0) {
        return;
    }
    // Capped at 99 even when all bytes are handed over; showConfirmation() sets 100 once each file
    // has been confirmed.
    const int percent = static_cast<int>(std::min(99.0, std::floor(processed / total * 100)));
    if (sentPercent_ != percent) {
        sentPercent_ = percent;
        Q_EMIT changed();
    }
}

void ShareSession::showConfirmation() {
    sentPercent_ = 100;
    setPhase({PhaseKind::Confirmed, {}});
    environment_.link.setActive(false);
    environment_.announcer.announce(kReceived);
    // After the hold the session stays in Leaving until finishLeaving() or cancel() is called.
    confirmation_ = environment_.scheduler.after(kConfirmationHold, [this] {
        if (!finished_ && phase_.kind == PhaseKind::Confirmed) {
            setPhase({PhaseKind::Leaving, {}});
        }
    });
}

void ShareSession::finishLeaving() {
    if (phase_.kind != PhaseKind::Leaving || finished_) {
        return;
    }
    // Marks the session finished before the request completes, so a call back into the session
    // from there returns early.
    finish();
    request_.complete();
}

void ShareSession::retry() {
    if (!finished_ && !didStartTransfer_ && route_.kind == RouteKind::Unavailable) {
        connect();
    }
}

void ShareSession::cancel() {
    if (finished_) {
        return;
    }
    // Closing after the confirmation completes the request instead of cancelling it, because the
    // desktop already has the files.
    const bool delivered = phase_.kind == PhaseKind::Confirmed || phase_.kind == PhaseKind::Leaving;
    finish();
    if (delivered) {
        request_.complete();
    } else {
        request_.cancel();
    }
}

void ShareSession::finish() {
    // Raised before anything is cancelled, so that a coroutine or link report set off by the steps
    // below finds the session finished and leaves its state alone.
    finished_ = true;
    preparation_.cancel();
    preparationDeadline_.cancel();
    connectionDeadline_.cancel();
    scheduledSend_.cancel();
    transferCancellation_.cancel();
    confirmation_.cancel();
    environment_.link.abortOutgoingBatch();
    environment_.link.setActive(false);
    payload_.reset();
    settleIfDone();
}

void ShareSession::settleIfDone() {
    // finish() and both coroutines may arrive here in varying order; the flag keeps settled() to a
    // single emission.
    if (isSettled() && !settledSignalled_) {
        settledSignalled_ = true;
        Q_EMIT settled();
    }
}

void ShareSession::setPhase(Phase phase) {
    if (phase_ != phase) {
        phase_ = std::move(phase);
        Q_EMIT changed();
    }
}

void ShareSession::setRoute(Route route) {
    if (route_ != route) {
        route_ = std::move(route);
        Q_EMIT changed();
    }
}

} // namespace tavrin::share
