#pragma once

#include "link/presence/TavrinFilePreview.h"
#include "platform/runtime/Scheduler.h"

#include <QByteArray>
#include <QUuid>
#include <cstdint>
#include <optional>
#include <vector>

namespace tavrin::link {

// The local drag shown to the peer, and the throttles of what goes out live. Decides; the link sends.
// A preview is dragging, then released (its pose frozen, pictures still allowed), then gone.
class OutgoingPreview {
public:
    // Drag poses and snapshots go out at most this often; the newest sample waits for one delayed send.
    static constexpr double kPoseInterval = 0.05;
    static constexpr double kSnapshotInterval = 1.0 / 30;

    enum class Send { Nothing, Now, Later };
    enum class ItemPicture { Nothing, StoreAndSend, SendOnly };

    const std::optional<TavrinFilePreview>& preview() const { return preview_; }
    bool isReleased() const { return preview_ && preview_->releasedAt; }

    // A pose of the drag `id` (valid, checked by the caller). A new id replaces the preview and goes out
    // at once; a moved pose of the current drag when the interval since the last pose has passed.
    Send track(const QUuid& id, const TavrinFilePreview::Pose& pose, double now);
    // Stamps a pose send and drops the delayed one.
    void poseSent(double now);
    double nextPoseAt() const { return lastPoseSent_ + kPoseInterval; }
    ScheduledWork& pendingPose() { return pendingPose_; }

    // Whether the picture is stored (and must be sent): the first acceptable one of the current drag.
    bool setImage(const QByteArray& image, const QUuid& id);
    // The list to send, without pictures, when the stored list changed: at most 24 items with cut names,
    // each keeping the picture already stored for its id.
    std::optional<std::vector<TavrinFilePreview::Item>>
    setItems(const std::vector<TavrinFilePreview::Item>& items, const QUuid& id);
    ItemPicture setItemImage(const QByteArray& image, const QUuid& itemID, const QUuid& id, bool forLanding);
    // Whether an unreleased preview was released now.
    bool release(double time);
    // The preview withdrawn, if there was one to withdraw.
    std::optional<TavrinFilePreview> clear(bool onlyWhileDragging);

    // The snapshot throttle. `sent` is the last pull byte sent, `pull` the new one.
    static bool isEngaged(std::uint8_t pull);
    static Send snapshotSend(std::uint8_t sent, std::uint8_t pull, bool peerTakesGradedPull, double lastSent,
                             double now);
    ScheduledWork& pendingSnapshot() { return pendingSnapshot_; }

private:
    std::optional<TavrinFilePreview> preview_;
    ScheduledWork pendingPose_;
    double lastPoseSent_ = 0;
    ScheduledWork pendingSnapshot_;
};

} // namespace tavrin::link
