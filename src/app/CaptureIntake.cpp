#include "CaptureIntake.h"

#include "photos/CaptureSaver.h"
#include "photos/ImportError.h"
#include "platform/runtime/MainThread.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <exception>

namespace tavrin::app {

CaptureIntake::CaptureIntake(std::function<photostore::PhotoStore*()> store, const QString& supportFolder,
                             QObject* parent)
    : QObject(parent), store_(std::move(store)), drafts_(std::make_shared<photos::CameraDraftDisk>(supportFolder)) {}

// A run still awaiting the disk or the library resumes into a cancelled token and touches nothing.
// The runs hold the disk, and one whose resumption an ending application drops never lets it go: its
// worker would still be writing a draft while the application goes. So the drafts asked for are
// written now, and the photos taken before a quit are saved at the next start.
CaptureIntake::~CaptureIntake() {
    alive_.cancel();
    drafts_->finishPosted();
}

int CaptureIntake::thumbnailEdge(double scale, std::optional<double> gridWidth) {
    const double pixels = std::max(scale, 1.0);
    const double side = gridWidth ? std::floor(pixels * std::max(*gridWidth - 12, 0.0) / 3) / pixels : 130.0;
    return int(std::min(std::ceil(std::max(pixels, 3.0) * side), 960.0));
}

QString CaptureIntake::notListedText() {
    return QStringLiteral("The photo was saved in Photos. It isn’t available in the gallery yet.");
}

bool CaptureIntake::accept(photos::TavrinCapture capture) {
    if (accepted_.contains(capture.id)) {
        return false;
    }
    accepted_.insert(capture.id);
    slots_.push_back({capture.id, std::make_shared<photos::CaptureSlot>(), {}});
    Q_EMIT slotsChanged();
    const int edge = thumbnailEdge(tiles_ ? tiles_->displayScale() : 3, tiles_ ? tiles_->gridWidth() : std::nullopt);
    // A picture of its own: the draft's worker encodes the capture's at the same time, and two
    // workers on one shared picture were seen to spoil the draft.
    prepareThumbnail(capture.id, capture.image.copy(), edge);
    // Written at once, so a photo waiting for the library outlives a restart.
    detach(keepDraft(drafts_, capture, alive_.token()));
    queue_.push_back(std::move(capture));
    startSaving();
    return true;
}

Task<> CaptureIntake::keepDraft(std::shared_ptr<photos::CameraDraftDisk> drafts,
                                photos::TavrinCapture capture, CancellationToken token) {
    try {
        auto storing = drafts->store(std::move(capture), std::move(token));
        co_await std::move(storing);
    } catch (const std::exception&) {
        // Without a draft the photo waits in memory; the save says what went wrong if it fails too.
    }
}

void CaptureIntake::libraryMayHaveOpened() {
    if (waitingForLibrary_ && store_() != nullptr) {
        waitingForLibrary_ = false;
        detach(saveQueued(drafts_, alive_.token()));
    }
}

void CaptureIntake::prepareThumbnail(QUuid captureID, QImage image, int edge) {
    auto done = lifetime_.guard([this, captureID](QImage thumbnail) {
        const auto slot = std::find_if(slots_.begin(), slots_.end(), [&captureID](const gallery::GalleryCaptureSlot& each) {
            return each.captureID == captureID;
        });
        if (slot != slots_.end()) {
            slot->thumbnail = std::move(thumbnail);
            Q_EMIT slotsChanged();
        }
    });
    thumbnails_.post([image = std::move(image), edge, done = std::move(done)]() mutable {
        QImage thumbnail = image.scaled(QSize(edge, edge), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        postToMain([done = std::move(done), thumbnail = std::move(thumbnail)]() mutable { done(std::move(thumbnail)); });
    });
}

std::shared_ptr<photos::CaptureSlot> CaptureIntake::slotOf(const QUuid& capture) const {
    const auto slot = std::find_if(slots_.begin(), slots_.end(),
                                   [&capture](const gallery::GalleryCaptureSlot& each) { return each.captureID == capture; });
    return slot == slots_.end() ? nullptr : slot->assetID;
}

void CaptureIntake::removeSlots(const QSet<QUuid>& captures) {
    const auto removed = std::erase_if(slots_, [&captures](const gallery::GalleryCaptureSlot& slot) {
        return captures.contains(slot.captureID);
    });
    if (removed > 0) {
        Q_EMIT slotsChanged();
    }
}

void CaptureIntake::restoreDrafts() {
    withdrawn_ = false;
    if (restored_) {
        return;
    }
    restored_ = true;
    // Photos whose save failed are taken in again, from memory before their drafts are read.
    for (photos::TavrinCapture& capture : std::exchange(unsaved_, {})) {
        accept(std::move(capture));
    }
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
    QSet<QUuid> saved;
    std::optional<QString> lastSaved;
    // Captures accepted while this runs join the queue and are saved by this same run.
    while (!queue_.empty()) {
        photostore::PhotoStore* store = store_();
        if (store == nullptr) {
            // The library has not opened yet: the photos wait for it (in memory and in their drafts)
            // with their placeholders, and the run goes on once it has. Nothing was saved before it.
            waitingForLibrary_ = true;
            co_return;
        }
        photos::TavrinCapture capture = std::move(queue_.front());
        queue_.pop_front();
        const QUuid id = capture.id;
        const auto assetID = slotOf(id);
        if (!assetID) {
            continue; // its placeholder went: nothing is stored or saved for it
        }
        QString failure;
        try {
            auto saving = save(*store, *drafts, capture, assetID, token);
            lastSaved = co_await std::move(saving);
            saved.insert(id);
        } catch (const CancellationError&) {
            co_return;
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        if (token.isCancelled()) {
            co_return;
        }
        if (!failure.isEmpty()) {
            removeSlots({id});
            // Kept in memory, and in its draft if one could be written: the next restore takes it in
            // again. Nothing taken with the camera is dropped.
            accepted_.remove(id);
            unsaved_.push_back(std::move(capture));
            // Said only while the Photos tab shows: one that went meanwhile took its alert with it.
            if (!withdrawn_) {
                issue_ = failure;
                Q_EMIT changed();
            }
        }
    }
    if (lastSaved && tiles_) {
        // The placeholders cover the time until the photos' own tiles are there.
        CaptureTiles::Wait waited = CaptureTiles::Wait::Done;
        try {
            auto waiting = tiles_->awaitTile(*lastSaved, [this] { return !queue_.empty(); }, token);
            waited = co_await std::move(waiting);
        } catch (const CancellationError&) {
            co_return;
        }
        if (token.isCancelled()) {
            co_return;
        }
        if (waited == CaptureTiles::Wait::NotListed && queue_.empty() && !withdrawn_) {
            issue_ = notListedText();
            Q_EMIT changed();
        }
    }
    removeSlots(saved);
    saving_ = false;
    Q_EMIT changed();
    // Captures that came during the wait.
    startSaving();
}

Task<QString> CaptureIntake::save(photostore::PhotoStore& store, photos::CameraDraftDisk& drafts,
                                  photos::TavrinCapture capture, std::shared_ptr<photos::CaptureSlot> assetID,
                                  CancellationToken token) {
    const QUuid id = capture.id;
    auto saving =
        photos::CaptureSaver::saveCapture(store, drafts, std::move(capture), std::move(assetID), token);
    const QString asset = co_await std::move(saving);
    // Only once the library holds the photo: a draft left behind is saved again at the next start.
    auto discarding = drafts.discard(id);
    co_await std::move(discarding);
    co_return asset;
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
