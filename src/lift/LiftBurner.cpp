/*
 * Runs a burn as a chain of three steps: deletePhotos marks the photos and starts the fall,
 * dropped takes the surface's answer, and confirm waits for the library. Between the steps the
 * user may have started another lift, so the later ones find theirs again by id. The marks in
 * deletingAssets go in first and come out again when the drop is refused or the deletion fails.
 */
#include "LiftBurner.h"

#include "LiftController.h"
#include "photos/ImportError.h"

namespace tavrin::lift {

using animation::Animation;

bool LiftBurner::isCurrent(const QUuid& liftID) const {
    return gallery_.state_.lift && gallery_.state_.lift->id == liftID;
}

void LiftBurner::deletePhotos(const Lift& lift, const surface::TavrinBottomTarget& target) {
    QSet<QString> ids{lift.asset};
    for (const auto& photo : lift.stack) {
        ids.insert(photo.asset->localIdentifier);
    }
    gallery_.state_.deletingAssets.unite(ids);
    const bool reduced = gallery_.reduceMotion();
    if (gallery_.state_.lift) {
        Lift falling = *gallery_.state_.lift;
        falling.stage = LiftStage::Burning;
        if (!reduced) {
            // The card falls 14 points past the target's bottom edge.
            falling.location = QPointF(target.bounds.center().x(), target.bounds.bottom() + 14);
        }
        gallery_.setLift(std::move(falling), reduced ? Animation::easeOut(0.13) : Animation::easeIn(0.24));
    }
    // The answer can arrive after this call has ended, so the callback holds copies of the ids and
    // bounds, not the `lift` and `target` references.
    gallery_.env_.mac.controls().releaseBottom(
        lift.location, true, lifetime_.guard([this, ids, liftID = lift.id, bounds = target.bounds](bool accepted) {
            dropped(accepted, ids, liftID, bounds);
        }));
}

void LiftBurner::dropped(bool accepted, QSet<QString> ids, QUuid liftID, QRectF bounds) {
    const auto& isActive = gallery_.env_.isActive;
    // Only a lift still falling into the target is asked about: one sent back meanwhile keeps its course.
    const bool falling = isCurrent(liftID) && gallery_.state_.lift->stage == LiftStage::Burning;
    // An unset isActive counts as active.
    if (accepted && falling && (!isActive || isActive())) {
        Lift confirming = *gallery_.state_.lift;
        confirming.stage = LiftStage::ConfirmingDeletion;
        gallery_.setLift(std::move(confirming));
        detach(confirm(std::move(ids), liftID, bounds));
        return;
    }
    // Removing the marks emits nothing by itself. The falling branch publishes through cancelLift,
    // which still accepts a Burning lift; the other branch has to publish itself.
    gallery_.state_.deletingAssets.subtract(ids);
    if (falling) {
        gallery_.cancelLift(bounds, false);
    } else {
        gallery_.publish(std::nullopt);
    }
}

// The parameters are taken by value because the detached coroutine outlives the caller's
// variables.
Task<> LiftBurner::confirm(QSet<QString> ids, QUuid liftID, QRectF bounds) {
    const auto alive = lifetime_.watch();
    std::optional<QString> failure;
    bool declined = false;
    try {
        co_await gallery_.env_.library.deleteFromLibrary(QStringList(ids.begin(), ids.end()));
    } catch (const photos::PhotoStoreFailure& error) {
        // A declined request also fills `failure`, so it takes the same way back, but it sets no
        // deletionIssue and so raises no alert.
        declined = error.error() == photostore::PhotoError::UserCancelled;
        failure = QString::fromUtf8(error.what());
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    // The burner may be gone after the wait, so this comes before any use of gallery_.
    if (!alive.alive()) {
        co_return;
    }
    if (failure) {
        gallery_.state_.deletingAssets.subtract(ids);
        if (isCurrent(liftID)) {
            if (!declined) {
                gallery_.state_.deletionIssue = failure;
            }
            gallery_.cancelLift(bounds, false);
        }
        co_return;
    }
    const bool current = isCurrent(liftID);
    if (current) {
        const auto& isActive = gallery_.env_.isActive;
        if (!isActive || isActive()) {
            gallery_.state_.recoveryToast =
                surface::TavrinRecoveryCue{gallery_.scheduler().clock().mediaTime(), gallery_.reduceMotion()};
        }
        std::erase_if(gallery_.state_.selectedPhotos,
                      [&ids](const SelectedPhoto& photo) { return ids.contains(photo.asset->localIdentifier); });
        if (gallery_.state_.selectedPhotos.empty() && gallery_.viewerOpen()) {
            gallery_.viewer_->clear();
        }
        gallery_.publish(std::nullopt);
    }
    // The lift stays in ConfirmingDeletion until the refresh is done. Its id is checked again
    // afterwards, because it may have been discarded during the wait.
    co_await gallery_.env_.library.refreshAndWait();
    if (alive.alive() && isCurrent(liftID)) {
        if (gallery_.viewerOpen()) {
            gallery_.viewer_->reopenOnSelection();
        }
        gallery_.setLift(std::nullopt);
    }
}

} // namespace tavrin::lift
