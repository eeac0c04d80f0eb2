#include "CaptureIntake.h"

#include "photos/CaptureSaver.h"
#include "photos/ImportError.h"

#include <exception>

namespace tavrin::app {

CaptureIntake::CaptureIntake(std::function<photostore::PhotoStore*()> store, const QString& supportFolder,
                             QObject* parent)
    : QObject(parent), store_(std::move(store)), drafts_(std::make_shared<photos::CameraDraftDisk>(supportFolder)) {}

// A run still awaiting the disk or the library resumes into a cancelled token and touches nothing.
CaptureIntake::~CaptureIntake() { alive_.cancel(); }

bool CaptureIntake::accept(photos::TavrinCapture capture) {
    if (accepted_.contains(capture.id)) {
        return false;
    }
    accepted_.insert(capture.id);
    queue_.push_back(std::move(capture));
    startSaving();
    return true;
}

void CaptureIntake::restoreDrafts() {
    withdrawn_ = false;
    if (restored_) {
        return;
    }
    restored_ = true;
    detach(restore(drafts_, alive_.token()));
}

void CaptureIntake::photosWithdrawn() {
    withdrawn_ = true;
    restored_ = false;
    dismissIssue();
}

void CaptureIntake::dismissIssue() {
    if (!issue_.isEmpty()) {
        issue_.clear();
        Q_EMIT changed();
    }
}

void CaptureIntake::startSaving() {
    if (saving_ || queue_.empty()) {
        return;
    }
    saving_ = true;
    Q_EMIT changed();
    detach(saveQueued(drafts_, alive_.token()));
}

Task<> CaptureIntake::saveQueued(std::shared_ptr<photos::CameraDraftDisk> drafts, CancellationToken token) {
    // Captures accepted while this runs join the queue and are saved by this same run.
    while (!queue_.empty()) {
        photos::TavrinCapture capture = std::move(queue_.front());
        queue_.pop_front();
        const QUuid id = capture.id;
        QString failure;
        try {
            auto saving = save(*drafts, std::move(capture), token);
            co_await std::move(saving);
        } catch (const CancellationError&) {
            co_return;
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        if (token.isCancelled()) {
            co_return;
        }
        if (!failure.isEmpty()) {
            // Its draft stays on disk: the next restore takes it in again.
            accepted_.remove(id);
            // Said only while the Photos tab shows: one that went meanwhile took its alert with it.
            if (!withdrawn_) {
                issue_ = failure;
                Q_EMIT changed();
            }
        }
    }
    saving_ = false;
    Q_EMIT changed();
}

Task<> CaptureIntake::save(photos::CameraDraftDisk& drafts, photos::TavrinCapture capture,
                           CancellationToken token) {
    photostore::PhotoStore* store = store_();
    if (store == nullptr) {
        // The library has not opened: nothing can be added to it yet.
        throw photos::ImportFailure(photos::ImportError::PermissionDenied);
    }
    const QUuid id = capture.id;
    auto saving = photos::CaptureSaver::saveCapture(*store, drafts, std::move(capture),
                                                     std::make_shared<photos::CaptureSlot>(), token);
    co_await std::move(saving);
    // Only once the library holds the photo: a draft left behind is saved again at the next start.
    auto discarding = drafts.discard(id);
    co_await std::move(discarding);
}

Task<> CaptureIntake::restore(std::shared_ptr<photos::CameraDraftDisk> drafts, CancellationToken token) {
    auto restoring = drafts->restorePending();
    std::vector<photos::TavrinCapture> captures = co_await std::move(restoring);
    if (token.isCancelled()) {
        co_return;
    }
    for (photos::TavrinCapture& capture : captures) {
        accept(std::move(capture));
    }
}

} // namespace tavrin::app
