// The sending side of the live drag: the surface pull carried by snapshots, and the local drag's poses,
// pictures, item list, release and end carried by preview messages. Both streams are throttled, the
// newest sample waiting for one delayed send.

#include "link/core/TavrinLink.h"

namespace tavrin::link {

// The encoded byte is stored before any check, so a pull set while disconnected is still what the
// next call compares against.
void TavrinLink::setTavrinPull(std::optional<double> pull) {
    const std::uint8_t byte = snapshot::encode(pull);
    const std::uint8_t previous = std::exchange(localSnapshot_, byte);
    // The comparison is between encoded bytes, so two pulls that encode to the same byte cause no
    // second send.
    if (byte == previous || status_ != Status::Connected || shareSession_ || !connection_) {
        return;
    }
    const double time = now();
    switch (OutgoingPreview::snapshotSend(previous, byte, capabilities_.tavrinPull, lastSent_, time)) {
    case OutgoingPreview::Send::Nothing:
        return;
    case OutgoingPreview::Send::Now:
        sendSnapshot(connection_);
        return;
    case OutgoingPreview::Send::Later:
        break;
    }
    // One waiting send, of whatever the pull is then.
    if (!outgoingPreview_.pendingSnapshot().isScheduled()) {
        // The wait is what remains of the interval: with the last send at 5.00 and the time now
        // 5.02, it is kSnapshotInterval less 0.02.
        outgoingPreview_.pendingSnapshot() =
            afterOnConnection(lastSent_ + OutgoingPreview::kSnapshotInterval - time,
                              [this](const ConnectionPtr& current) { sendSnapshot(current); });
    }
}

// Binds delayed work to the connection in use when it is scheduled. The weak pointer keeps a
// waiting timer from holding a closed connection open, and work meant for an old connection is
// dropped, not run on its successor.
ScheduledWork TavrinLink::afterOnConnection(double delay, std::function<void(const ConnectionPtr&)> work) {
    const std::weak_ptr<LinkConnection> weak = connection_;
    return environment_.scheduler.after(delay, lifetime_.guard([this, weak, work = std::move(work)] {
        // Locking alone is not enough: an old connection may still be held elsewhere after
        // connection_ has moved on, so identity is checked too.
        if (const ConnectionPtr current = weak.lock(); current && current == connection_) {
            work(current);
        }
    }));
}

// Invalid poses are turned away before they reach outgoingPreview_, so they can neither replace
// the stored pose nor use up a send.
void TavrinLink::trackFilePreview(const QUuid& id, const TavrinFilePreview::Pose& pose) {
    if (!canPreviewFiles() || !connection_ || !pose.isValid()) {
        return;
    }
    const double time = now();
    switch (outgoingPreview_.track(id, pose, time)) {
    case OutgoingPreview::Send::Nothing:
        return;
    case OutgoingPreview::Send::Now:
        sendPreviewPose(connection_);
        return;
    case OutgoingPreview::Send::Later:
        break;
    }
    // One waiting send, of the newest pose.
    if (!outgoingPreview_.pendingPose().isScheduled()) {
        outgoingPreview_.pendingPose() =
            afterOnConnection(outgoingPreview_.nextPoseAt() - time,
                              [this](const ConnectionPtr& current) { sendPreviewPose(current); });
    }
}

// Takes the pose from outgoingPreview_ when it runs, not from its caller, so immediate, delayed
// and release sends share it. If the preview was cleared while a send waited, nothing goes out.
void TavrinLink::sendPreviewPose(const ConnectionPtr& connection) {
    const double time = now();
    outgoingPreview_.poseSent(time);
    const auto& preview = outgoingPreview_.preview();
    if (!preview) {
        return;
    }
    // Times cross the link in the peer's clock. An empty releasedAt tells the peer that the drag
    // is still going on.
    const std::optional<double> releasedAt =
        preview->releasedAt ? std::optional<double>(peerClock_.toPeer(*preview->releasedAt)) : std::nullopt;
    const std::optional<double> sentAt =
        capabilities_.highResolutionPreview ? std::optional<double>(peerClock_.toPeer(time)) : std::nullopt;
    sendPreview(PreviewMessage::posed(preview->id, preview->pose, releasedAt, sentAt), connection);
}

void TavrinLink::setFilePreviewImage(const std::optional<QByteArray>& image, const QUuid& id) {
    // A missing image is ignored and does not erase an earlier one.
    if (!image || !connection_ || !outgoingPreview_.setImage(*image, id)) {
        return;
    }
    // Local listeners are told only about released previews; a picture that comes during the drag
    // goes to the peer alone. releaseFilePreview and clearFilePreview follow the same rule.
    if (outgoingPreview_.isReleased()) {
        Q_EMIT localFilePreviewChanged();
    }
    sendPreview(PreviewMessage::picture(id, *image), connection_);
}

void TavrinLink::setFilePreviewItems(const std::vector<TavrinFilePreview::Item>& items, const QUuid& id,
                                     std::optional<bool> photosOnly) {
    if (!capabilities_.batches || !connection_) {
        return;
    }
    // What is sent is the list setItems returns, not the one passed in; an empty result means
    // there is nothing to send.
    if (auto sending = outgoingPreview_.setItems(items, id)) {
        sendPreview(PreviewMessage::itemList(id, std::move(*sending), photosOnly), connection_);
    }
}

void TavrinLink::setFilePreviewItemImage(const std::optional<QByteArray>& image, const QUuid& itemID,
                                         const QUuid& id, bool forLanding) {
    if (!capabilities_.batches || !connection_ || !image) {
        return;
    }
    switch (outgoingPreview_.setItemImage(*image, itemID, id, forLanding)) {
    case OutgoingPreview::ItemPicture::Nothing:
        return;
    case OutgoingPreview::ItemPicture::StoreAndSend:
        if (outgoingPreview_.isReleased()) {
            Q_EMIT localFilePreviewChanged();
        }
        break;
    // The peer still gets this picture, but local listeners are not told.
    case OutgoingPreview::ItemPicture::SendOnly:
        break;
    }
    sendPreview(PreviewMessage::itemPicture(id, itemID, *image), connection_);
}

void TavrinLink::releaseFilePreview(double time) {
    // The release must be stored first, because sendPreviewPose reads releasedAt from the stored
    // preview.
    if (!connection_ || !outgoingPreview_.release(time)) {
        return;
    }
    Q_EMIT localFilePreviewChanged();
    // The release is never held back by the throttle.
    sendPreviewPose(connection_);
}

void TavrinLink::finishFilePreview(std::optional<double> time) {
    const double current = now();
    const auto& preview = outgoingPreview_.preview();
    // With the time now 12.0, a finish at 12.5 clears after 0.5, while one at 12.0 or earlier, or
    // without a time, clears at once.
    if (!time || !preview || *time <= current) {
        clearFilePreview(false);
        return;
    }
    // Not kept: a newer drag is never cleared by it, and it runs even if nothing else happens.
    environment_.scheduler
        .after(*time - current, lifetime_.guard([this, id = preview->id] {
            if (outgoingPreview_.preview() && outgoingPreview_.preview()->id == id) {
                clearFilePreview(false);
            }
        }))
        .release();
}

void TavrinLink::clearFilePreview(bool onlyWhileDragging) {
    // The removed preview is handed back, since its id and release time are still needed below.
    const auto cleared = outgoingPreview_.clear(onlyWhileDragging);
    if (!cleared) {
        return;
    }
    if (cleared->releasedAt) {
        Q_EMIT localFilePreviewChanged();
    }
    // Runs with or without a connection; only the message to the peer depends on one.
    fileSending_->localPreviewCleared();
    if (connection_) {
        sendPreview(PreviewMessage::clear(cleared->id), connection_);
    }
}

// Every preview message in these methods leaves through here, so the session rules are kept in one
// place. A message that cannot be encoded or framed is dropped silently.
void TavrinLink::sendPreview(const PreviewMessage& message, const ConnectionPtr& connection) {
    if (receivesTrustedFilesOnly_) {
        return;
    }
    if (shareSession_) {
        const bool answer = message.kind == PreviewMessage::Kind::ClockReply;
        // In a share session the Mac sends only clock replies and the other role sends everything
        // else. A pose on the Mac gives false != true and is dropped; on the phone it gives false
        // != false and goes out.
        if (answer != (role_ == Role::Mac)) {
            return;
        }
    }
    const auto json = encodePreviewMessage(message);
    if (!json) {
        return;
    }
    if (const auto frame = framed(FileMessage::Preview, *json)) {
        send(*frame, connection);
    }
}

} // namespace tavrin::link
