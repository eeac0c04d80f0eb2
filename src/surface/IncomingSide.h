#pragma once

#include "link/transfer/FileReception.h"
#include "platform/runtime/KeyedTask.h"
#include "surface/FadingRun.h"
#include "surface/FeedbackSink.h"
#include "surface/SurfaceGeometry.h"
#include "surface/TavrinConfirmation.h"

#include <QUuid>
#include <functional>
#include <optional>

namespace tavrin::surface {

// The receiving side of the edge: the incoming run that opens outward while the peer pulls and its
// files stream, and the green receipt held open while the items land in their grid. One concern of the
// surface. Main thread only.
class IncomingSide {
public:
    static constexpr double kHeldPull = surface::kHeldPull;
    static constexpr double kReceiptClose = TavrinConfirmation::kGreenReceiptClose;

    struct Parts {
        Scheduler& scheduler;
        // The peer's side pull as the link publishes it, whatever tab shows.
        std::function<std::optional<double>()> remotePull;
        std::function<void()> stopHaptics;
        FeedbackCounter& success;
        // Told when the run appears or goes, whoever removed it.
        std::function<void()> runChanged;
    };

    explicit IncomingSide(Parts parts);

    // Opens the run at the hold level and a green receipt from max(t, now) that stays open until landed.
    QUuid beginArrival(double scheduledAt);
    // Lets the receipt of that arrival close from `landingAt`; any other id does nothing.
    void landArrival(const QUuid& id, double landingAt);
    // The receiving tab went out of view: a pending arrival lands now.
    void landPendingArrival();

    // The peer announced where a batch goes; a new destination, or a receipt still showing, starts afresh.
    void announceDestination(link::Destination destination);
    // The peer's pull while the receiving tab shows, none otherwise.
    void followRemotePull(std::optional<double> pull);
    // The release time of the peer's live preview; repeats change nothing.
    void previewReleased(std::optional<double> releasedAt);
    // A reception event; the last item of a batch saved plays the success feedback.
    void receiveFile(const link::FileReception& reception);
    // The scene went to the background: nothing of a reception stays on screen.
    void clear();

    const std::optional<Playback>& run() const { return run_.get(); }
    std::optional<double> transferStartedAt() const { return transferStartedAt_; }
    const std::optional<TavrinConfirmation>& confirmation() const { return confirmation_; }
    std::optional<QUuid> pendingArrival() const { return arrivalID_; }
    std::optional<link::Destination> destination() const { return destination_; }

private:
    double now() const;
    void editRun(double pull, bool replaceFading);
    void beginTransfer(double startedAt);
    // A failed or finished stream closes the light unless a receipt or the peer's pull still holds it.
    void fadeUnlessHeld();
    // Once nothing holds the incoming light any more (no receipt, no pull of the peer, no released live
    // preview, no file on its way) the transfer is over and the light closes.
    void closeIfNothingHolds();
    // The receipt's end when it has one that is finite.
    std::optional<double> receiptEnd() const;
    void refreshReceiptTask();
    Task<> closeReceipt(std::optional<double> end, CancellationToken token);
    void changed();

    Parts parts_;
    FadingRun run_;
    std::optional<double> transferStartedAt_;
    std::optional<TavrinConfirmation> confirmation_;
    std::optional<QUuid> arrivalID_;
    std::optional<link::Destination> destination_;
    std::optional<double> previewReleasedAt_;
    // A file of the batch is on its way: from its start until the batch is saved or fails.
    bool receptionOpen_ = false;
    bool hadRun_ = false;
    KeyedTask<std::optional<double>> receiptTask_;
};

} // namespace tavrin::surface
