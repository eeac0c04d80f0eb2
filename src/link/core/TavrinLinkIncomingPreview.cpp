// The receiving side of the live drag: preview frames applied to the peer's drag, whether it may be
// shown yet, what the overlay draws, and the landing pictures of received batch items.

#include "link/core/TavrinLink.h"
#include "link/transfer/IncomingFile.h"

#include <algorithm>

namespace tavrin::link {
namespace {

using Kind = PreviewMessage::Kind;

std::optional<QUuid> idOf(const std::optional<TavrinFilePreview>& preview) {
    return preview ? std::optional<QUuid>(preview->id) : std::nullopt;
}

// In a share session the phone hears only clock answers, and the share receiver everything else.
bool fitsShareSession(Kind kind, Role role) {
    // Comparing the two conditions covers both sides at once: a pose is refused on the phone
    // (false against true) and accepted on the receiver (false against false).
    return (kind == Kind::ClockReply) == (role == Role::Phone);
}

} // namespace

void TavrinLink::receivePreview(const ConnectionPtr& connection, const PairingKey& key) {
    receiveLengthPrefixed(connection, FileMessage::Preview,
                          [this, key](const ConnectionPtr& current, const QByteArray& json) {
                              const auto message = decodePreviewMessage(json);
                              if (!message || (shareSession_ && !fitsShareSession(message->kind, role_))) {
                                  disconnect();
                                  return;
                              }
                              handlePreview(*message, current);
                              // Applying the message may run slots that drop or replace the
                              // connection, so it is checked before reading on.
                              if (current == connection_) {
                                  receiveMessage(current, key);
                              }
                          });
}

void TavrinLink::handlePreview(const PreviewMessage& message, const ConnectionPtr& connection) {
    auto& remote = incomingPreview_.remote;
    // Worked out once, before any case acts. A case that emits signals must compare the ID again
    // before it relies on this.
    const bool shown = remote && remote->id == message.previewID;
    switch (message.kind) {
    case Kind::Pose:
        handlePreviewPose(message);
        return;
    case Kind::Image:
        if (shown && acceptsPreviewPicture(message.image)) {
            // The preview is changed as a copy and set as a whole, so that setRemoteFilePreview()
            // can compare old with new and tell the listeners. A picture for another drag is
            // dropped without ending the link.
            TavrinFilePreview changed = *remote;
            changed.image = message.image; // later pictures win
            setRemoteFilePreview(std::move(changed));
        }
        return;
    case Kind::Items: {
        if (!capabilities_.batches || !shown || !IncomingPreview::acceptsItems(message.items)) {
            return;
        }
        const bool photos = TavrinFilePreview::targetsPhotos(message.items, message.photosOnly);
        // Only the first list chooses the route; later lists of the same batch leave it as it is.
        if (role_ == Role::Phone && !incomingRoute_) {
            // The batch's destination is known before its first file arrives.
            routeIncomingBatch(photos ? Destination::Photos : Destination::Files);
        }
        if (!incomingPreview_.remote || incomingPreview_.remote->id != message.previewID) {
            return; // a slot of the signal replaced the drag
        }
        TavrinFilePreview changed = *incomingPreview_.remote;
        // The new list replaces the old one, which is passed along so that pictures already
        // received for its items can be kept.
        changed.items = TavrinFilePreview::keepingPictures(message.items, changed.items);
        setRemoteFilePreview(std::move(changed));
        return;
    }
    case Kind::ItemImage: {
        if (!capabilities_.batches || !acceptsPreviewPicture(message.image)) {
            return;
        }
        // First, whatever the drag shows now: the item may already have left the list and be landing.
        remotePreview_.receiveLandingImage(message.image, message.itemID, message.previewID);
        if (!shown) {
            return;
        }
        TavrinFilePreview changed = *remote;
        const auto item =
            std::find_if(changed.items.begin(), changed.items.end(),
                         [&](const TavrinFilePreview::Item& each) { return each.id == message.itemID; });
        // A picture for an item no longer in the list changes nothing in the drag, so no redraw is
        // triggered.
        if (item != changed.items.end()) {
            item->image = message.image;
            setRemoteFilePreview(std::move(changed));
        }
        return;
    }
    case Kind::Clear:
        if (shown) {
            setRemoteFilePreview(std::nullopt);
            // A file that is already open may still finish. Only when none is open does the end of
            // the drag also end the batch.
            if (!fileReceiving_->fileOpen()) {
                fileReceiving_->interruptBatch();
            }
        }
        return;
    case Kind::ClockRequest:
    case Kind::ClockReply:
        handleClockMessage(message, connection);
        return;
    }
}

void TavrinLink::handlePreviewPose(const PreviewMessage& message) {
    const double time = now();
    // The offset is the peer's clock minus the local one. With a local time of 100.0, an offset of
    // 2.5 and a send time of 102.25, the latency is 0.25 s, logged as 250 ms. The phone skips this
    // until it has an estimate, as the difference would mean nothing before.
    if (message.sentAt && (role_ == Role::Mac || peerClock_.hasEstimate())) {
        const double latency = time + peerClock_.offset() - *message.sentAt;
        if (incomingPreview_.takesLatencyLog(latency, time)) {
            previewLog_.info("Preview position arrived {} ms after send on {}",
                             static_cast<long>(latency * 1000), roleWord(role_));
        }
    }
    if (!message.pose.isValid()) {
        return;
    }
    const auto& remote = incomingPreview_.remote;
    const bool same = remote && remote->id == message.previewID;
    if (same && remote->releasedAt) {
        return; // a released card stays where it was let go
    }
    remotePreview_.begin(message.previewID);
    // The release time comes in the peer's clock and is converted, so that it can be compared with
    // local times such as the one passed to receivePose().
    const std::optional<double> releasedAt =
        message.releasedAt ? std::optional<double>(peerClock_.toLocal(*message.releasedAt, time))
                           : std::nullopt;
    if (same) {
        TavrinFilePreview changed = *remote;
        changed.receivePose(message.pose, releasedAt, time);
        setRemoteFilePreview(std::move(changed));
    } else {
        // An unknown ID starts a new drag in place of the old one. Its picture and items are empty
        // at first and come in frames of their own.
        setRemoteFilePreview(
            TavrinFilePreview{message.previewID, message.pose, std::nullopt, releasedAt, std::nullopt, {}});
    }
}

// Changes to the peer's drag go through here, which keeps the stack mark, the route and the
// overlay in step with it. The old ID must be read before the move.
void TavrinLink::setRemoteFilePreview(std::optional<TavrinFilePreview> preview) {
    const std::optional<QUuid> oldID = idOf(incomingPreview_.remote);
    const bool hadPreview = incomingPreview_.remote.has_value();
    incomingPreview_.remote = std::move(preview);
    const bool idChanged = oldID != idOf(incomingPreview_.remote);
    if (idChanged) {
        incomingPreview_.emptyStack.reset();
    }
    // The route goes with its drag, unless an open batch still needs it. A first preview has none
    // before it, so a route that is already set survives its arrival.
    if (hadPreview && idChanged && !fileReceiving_->batchOpen()) {
        incomingRoute_.reset();
    }
    Q_EMIT remoteFilePreviewChanged();
    // Reads the stored drag again after the signal, so if a slot has replaced it, the newest one
    // is drawn.
    presentRemoteDrag();
}

bool TavrinLink::canPresentRemoteDrag() const {
    // The phone shows a desktop's drag only once it knows where the batch lands.
    if (role_ == Role::Phone && capabilities_.macFileTransfer && !shareSession_) {
        return incomingRoute_.has_value();
    }
    return true;
}

void TavrinLink::presentRemoteDrag() {
    // The pull depends on the same condition as the drag, so both are refreshed together whenever
    // the route may have changed.
    updatePresentedPull();
    std::optional<TavrinFilePreview> candidate;
    const auto& remote = incomingPreview_.remote;
    // Only a stack marked as emptied is hidden. A drag that has just begun also has no items, but
    // it does not match the mark and is drawn.
    if (canPresentRemoteDrag() && remote &&
        !(remote->id == incomingPreview_.emptyStack && remote->items.empty())) {
        candidate = remote;
    }
    remotePreview_.setValue(std::move(candidate));
}

void TavrinLink::updatePresentedPull() {
    setRemoteTavrinPull(canPresentRemoteDrag() ? receivedPull_ : std::nullopt);
}

std::optional<TavrinFilePreview> TavrinLink::previewFor(const IncomingFile& file) const {
    const auto& remote = incomingPreview_.remote;
    // A file gets the preview only if it belongs to the drag shown now and that drag has been let
    // go.
    if (remote && file.previewID() == remote->id && remote->releasedAt) {
        return remote;
    }
    return std::nullopt;
}

void TavrinLink::endPreviews() {
    remotePreview_.begin(std::nullopt);
    clearFilePreview(false);
    setRemoteFilePreview(std::nullopt);
    // Needed in addition to the call above, which keeps the route when there was no preview or a
    // batch is still open.
    incomingRoute_.reset();
    outgoingPreview_.pendingSnapshot().cancel();
    // Runs once more because the route is now gone, which on the phone can also hide the pull.
    presentRemoteDrag();
}

} // namespace tavrin::link
