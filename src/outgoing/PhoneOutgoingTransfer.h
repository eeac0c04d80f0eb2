#pragma once

#include "OutgoingPreviews.h"
#include "platform/runtime/Async.h"

#include <QObject>
#include <QPointF>
#include <QString>
#include <QUuid>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tavrin::outgoing {

class OutgoingLink;

// The entries of a surface's control table that the queue drives: the surface is above this module, so it
// hands its callbacks in rather than being called by name.
struct SendControls {
    std::function<double()> release;                                    // the release time, media clock
    std::function<void(QPointF from)> beginSending;                      // the sending animation starts
    std::function<void(bool success, std::optional<double> confirmedAt)> finish; // the receipt or the interruption
};

// Why a send stopped that the user did not stop.
enum class InterruptedTransfer { Background };
QString description(InterruptedTransfer reason);

class InterruptedTransferError final : public std::exception {
public:
    explicit InterruptedTransferError(InterruptedTransfer reason) : reason_(reason) {}
    InterruptedTransfer reason() const { return reason_; }
    const char* what() const noexcept override { return "transfer interrupted"; }

private:
    InterruptedTransfer reason_;
};

// One send as a tab queues it.
struct OutgoingSend {
    // Called once per item the receiver confirmed, with its confirmation time on the media clock.
    using Acknowledge = std::function<void(const QUuid& itemID, std::optional<double> confirmedAt)>;
    // Performs the transfer and returns the last item's confirmation time; throws when it fails and when
    // the token is cancelled.
    using Send = std::function<Task<std::optional<double>>(Acknowledge acknowledge, CancellationToken token)>;
    // Told once how the send ended: no error is success.
    using Completion = std::function<void(std::exception_ptr error)>;
    using RevealTiles = std::function<void(const std::set<QUuid>& itemIDs)>;

    OutgoingLink* link = nullptr; // outlives the queue
    SendControls tavrin;
    QPointF location;   // the release point
    bool toPhone = false; // to the other phone, else to the desktop
    std::optional<link::TavrinFilePreview> snapshot; // the card stack, when the drag had one
    link::Destination source = link::Destination::Photos;
    RevealTiles revealTiles;
    Send send;
    Completion completion;
};

// The one serial queue of every outgoing send, to either peer: one job runs at a time, in queued order.
// It waits for the job's link, shows the card stack to the peer, drives the surface's sending animation,
// lets the cards leave as the receiver confirms them, and keeps the failure the user must see. Main thread
// only; made by create(), since a running job keeps the queue alive until it ends.
class PhoneOutgoingTransfer final : public QObject, public std::enable_shared_from_this<PhoneOutgoingTransfer> {
    Q_OBJECT

public:
    enum class Phase { Idle, Waiting, Sending };

    struct Failure {
        QUuid id;
        QString message;
        bool toPhone = false;
    };

    struct Job {
        QUuid id; // the card stack's id when the send has one
        OutgoingLink* link = nullptr;
        SendControls tavrin;
        QPointF location;
        QString peer; // the link's pairing when queued
        bool toPhone = false;
        OutgoingSend::RevealTiles revealTiles;
        OutgoingSend::Send send;
        OutgoingSend::Completion completion;
    };

    static std::shared_ptr<PhoneOutgoingTransfer> create(Scheduler& scheduler);
    explicit PhoneOutgoingTransfer(Scheduler& scheduler); // use create()
    ~PhoneOutgoingTransfer() override;

    Phase phase() const { return phase_; }
    const std::vector<OutgoingPreview>& previews() const { return previews_.list(); }
    const std::optional<Retraction>& retraction() const { return retraction_; }
    const std::optional<Failure>& failure() const { return failure_; }
    bool backgrounded() const { return backgrounded_; }
    const std::vector<Job>& jobs() const { return jobs_; }

    // Queues a send; false, with a failure to show, when its link holds no usable pairing.
    bool enqueue(OutgoingSend send);
    // Starts the front job unless one runs.
    void startNext();
    // The alert was dismissed.
    void dismissFailure();
    // Shows a failure a tab found before queuing (a peer that cannot take what was dropped).
    void recordFailure(const QString& message, bool toPhone);

    // A sending job stops with a failure to show; a waiting job stays queued until the app is active again.
    void appDidEnterBackground();
    void appDidBecomeActive();

    // Drops every job of the link, and a failure shown for that direction.
    void cancel(OutgoingLink& link, bool toPhone);
    // Cancels one job, the front one when no id is given.
    void cancel(std::optional<QUuid> id);
    // Drops every queued job and cancels the running one, which ends on a later turn.
    void cancelAll();
    // A job's task runs: until it has ended, what its functions use must stay.
    bool isRunning() const { return operation_.has_value(); }

    bool isSending(const OutgoingLink& link) const;
    bool hasJobs(const OutgoingLink& link) const;

    bool hasPresentation(link::TavrinFilePreview::Edge edge) const { return previews_.hasPresentation(edge); }
    std::optional<double> departureEnd(link::TavrinFilePreview::Edge edge) const {
        return previews_.departureEnd(edge);
    }

    // Whether the edge opening must stay while this stack is pulled back.
    bool needsTavrinWhenRetracting(const QUuid& stackID, link::TavrinFilePreview::Edge edge,
                                   const OutgoingLink& link) const;
    // Pulls a stack that has not left back out: its cards that are not departing come back and its job is
    // cancelled. False when a pull-back runs already or nothing of the stack can come back.
    bool retract(const QUuid& stackID, std::map<QUuid, int> stackIndices, QSizeF offset, double layoutTime);
    // The returning cards landed: their tiles show again.
    void finishRetraction(const QUuid& stackID);

Q_SIGNALS:
    void phaseChanged();
    void jobsChanged();
    void previewsChanged();
    void retractionChanged();
    void failureChanged();
    void backgroundedChanged();
    // The running job's task has ended.
    void runEnded();

private:
    class NextChange;

    static Task<> runKeepingAlive(std::shared_ptr<PhoneOutgoingTransfer> self, Job job, CancellationToken token);
    Task<> run(Job job, CancellationToken token);
    Task<> waitForAvailability(const Job& job, CancellationToken token);
    bool isAvailable(const Job& job) const;
    void cancelPendingJobs(const std::vector<std::size_t>& positions);
    void setPhase(Phase phase);
    void setFailure(std::optional<Failure> failure);
    void setBackgrounded(bool backgrounded);

    Scheduler& scheduler_;
    Phase phase_ = Phase::Idle;
    OutgoingPreviews previews_;
    std::optional<Retraction> retraction_;
    std::optional<Failure> failure_;
    bool backgrounded_ = false;
    std::vector<Job> jobs_;
    std::optional<CancellationSource> operation_; // set exactly while a task runs jobs_[0]
    bool interruptedInBackground_ = false;
    OutgoingSend::RevealTiles retractionCleanup_;
    std::function<void()> backgroundWatcher_; // the waiting job's wake-up
};

} // namespace tavrin::outgoing
