#pragma once

#include "LeadingThumbnail.h"
#include "ShareLink.h"
#include "SharePayload.h"
#include "SharedItem.h"
#include "link/core/PhotoAccess.h"
#include "platform/accessibility/Announcer.h"
#include "platform/runtime/Async.h"
#include "platform/runtime/Scheduler.h"

#include <QObject>
#include <memory>
#include <optional>
#include <vector>

namespace tavrin::share {

// The one request a share answers: completed once the items reached the desktop, else cancelled by the
// user. Exactly one of the two is called, once.
class ShareRequest {
public:
    virtual ~ShareRequest() = default;
    virtual void complete() = 0;
    virtual void cancel() = 0;
};

// The controller of one share: loads the items into files, runs the sharing-only link until the paired
// desktop is connected and has named its destination, sends the files as one batch and confirms. All
// that a view shows is published here; `changed()` follows every change. Main thread only.
class ShareSession final : public QObject, public std::enable_shared_from_this<ShareSession> {
    Q_OBJECT
public:
    static constexpr double kPreparationLimit = 30;
    static constexpr double kConnectionLimit = 12;
    static constexpr double kSendDelay = 0.12;
    static constexpr double kConfirmationHold = 0.75;

    struct Phase {
        enum class Kind { Preparing, Ready, Sending, Confirmed, Leaving, TransferFailed, Failed };
        Kind kind = Kind::Preparing;
        QString failure; // the text shown for Failed
        QString detail;  // under it, when loading refused an item: which one and why
        bool operator==(const Phase&) const = default;
    };
    struct Route {
        enum class Kind { Looking, Ready, Unavailable, Unpaired };
        Kind kind = Kind::Looking;
        QString text; // the destination's name when Ready, what to do when Unavailable
        bool operator==(const Route&) const = default;
    };

    // Everything must outlive the session.
    struct Environment {
        Scheduler& scheduler;
        ShareLink& link;
        const link::PhotoAccess& photoAccess;
        accessibility::Announcer& announcer;
        // Copies the shared files and decodes the thumbnail.
        SerialExecutor& worker;
        // Where the share's workspace is made.
        QString temporaryFolder;
    };

    static std::shared_ptr<ShareSession> make(Environment environment, std::vector<SharedItem> items,
                                              ShareRequest& request);
    ~ShareSession() override;

    // Once: the photo access check, loading with its deadline, and the search for the desktop.
    void start();
    // Closing the share: completes the request once the desktop confirmed, else cancels it.
    void cancel();
    // Looks for the desktop again after the wait for it failed.
    void retry();
    // Completes the request once the leaving phase is shown.
    void finishLeaving();

    const Phase& phase() const { return phase_; }
    const Route& route() const { return route_; }
    const std::vector<SharePayload::File>& files() const { return files_; }
    const std::optional<LeadingThumbnail>& preview() const { return preview_; }
    int sentCount() const { return sentCount_; }
    const std::optional<int>& sentPercent() const { return sentPercent_; }
    const std::optional<double>& sendingStartedAt() const { return sendingStartedAt_; }
    bool isFinished() const { return finished_; }
    // Finished, and no loading or sending is still winding down: nothing of the share remains.
    bool isSettled() const { return finished_ && !preparing_ && !transferring_; }

Q_SIGNALS:
    void changed();
    void settled();

private:
    ShareSession(Environment environment, std::vector<SharedItem> items, ShareRequest& request);

    Task<> prepare(std::shared_ptr<ShareSession> self, CancellationToken token);
    Task<> transfer(std::shared_ptr<ShareSession> self, std::vector<SharePayload::File> files, double total,
                    CancellationToken token);
    bool checkPhotoAccess();
    void connect();
    void waitForMac();
    void handleLink(link::Status status, const std::optional<QString>& name);
    void scheduleSendIfReady();
    void sendIfReady();
    void updateProgress(double processed, double total);
    void showConfirmation();
    void failLoading(const QString& text, const QString& detail = {});
    void finish();
    void settleIfDone();
    bool canChangeRoute() const;

    void setPhase(Phase phase);
    void setRoute(Route route);

    Environment environment_;
    std::vector<SharedItem> items_;
    ShareRequest& request_;

    Phase phase_;
    Route route_;
    std::vector<SharePayload::File> files_;
    std::optional<LeadingThumbnail> preview_;
    int sentCount_ = 0;
    std::optional<int> sentPercent_;
    std::optional<double> sendingStartedAt_;

    std::optional<SharePayload> payload_;
    CancellationSource preparation_;
    CancellationSource transferCancellation_;
    ScheduledWork preparationDeadline_;
    ScheduledWork connectionDeadline_;
    ScheduledWork scheduledSend_;
    ScheduledWork confirmation_;
    bool started_ = false;
    bool didStartTransfer_ = false;
    bool finished_ = false;
    bool preparing_ = false;
    bool transferring_ = false;
    bool settledSignalled_ = false;
};

} // namespace tavrin::share
