/*
 * Keeps the state of the local drag and answers whether a change must go out now, later or not at
 * all. The caller does the sending and reports a sent pose through poseSent, from which track
 * measures its interval. Pictures and item lists for a drag other than the current one are
 * dropped, while a pose with a new id starts a fresh preview. The snapshot throttle keeps no state
 * here and works from the values passed in.
 */
#include "link/presence/OutgoingPreview.h"

#include "link/presence/PreviewMessage.h"

#include <algorithm>

namespace tavrin::link {
namespace {

using Item = TavrinFilePreview::Item;

// Pull bytes at or past three quarters of a full pull count as engaged.
constexpr double kEngagedPull = 0.75;

} // namespace

OutgoingPreview::Send OutgoingPreview::track(const QUuid& id, const TavrinFilePreview::Pose& pose,
                                             double now) {
    // A new id replaces the whole preview, so the pictures, items and release time of the old drag
    // go with it.
    if (!preview_ || preview_->id != id) {
        preview_ = TavrinFilePreview{id, pose, std::nullopt, std::nullopt, std::nullopt, {}};
        return Send::Now;
    }
    if (preview_->releasedAt || preview_->pose == pose) {
        return Send::Nothing;
    }
    // Stored even when the answer is Later, so a delayed send can read the newest pose from
    // preview(). A move 0.03 s after the last send gives Later, with nextPoseAt 0.02 s ahead.
    preview_->pose = pose;
    return now - lastPoseSent_ >= kPoseInterval ? Send::Now : Send::Later;
}

void OutgoingPreview::poseSent(double now) {
    pendingPose_.cancel();
    lastPoseSent_ = now;
}

bool OutgoingPreview::setImage(const QByteArray& image, const QUuid& id) {
    if (!acceptsPreviewPicture(image) || !preview_ || preview_->id != id || preview_->image) {
        return false;
    }
    preview_->image = image;
    return true;
}

std::optional<std::vector<Item>> OutgoingPreview::setItems(const std::vector<Item>& items, const QUuid& id) {
    if (!preview_ || preview_->id != id) {
        return std::nullopt;
    }
    // Pictures in the argument are stripped and those already stored are put back by id. Without
    // that, a repeated list would look changed and would lose its pictures.
    std::vector<Item> stored =
        TavrinFilePreview::keepingPictures(previewItemsForSending(items), preview_->items);
    if (stored == preview_->items) {
        return std::nullopt;
    }
    preview_->items = stored;
    // The stored copy keeps its pictures, but the list to send must have none, because
    // acceptsPreviewItems refuses a list that carries any.
    return previewItemsForSending(std::move(stored));
}

OutgoingPreview::ItemPicture OutgoingPreview::setItemImage(const QByteArray& image, const QUuid& itemID,
                                                           const QUuid& id, bool forLanding) {
    if (!acceptsPreviewPicture(image) || !preview_ || preview_->id != id) {
        return ItemPicture::Nothing;
    }
    const auto item = std::find_if(preview_->items.begin(), preview_->items.end(),
                                   [&](const Item& existing) { return existing.id == itemID; });
    if (item == preview_->items.end()) {
        // A landing item has left the list; its picture still helps the peer land it.
        return forLanding && preview_->releasedAt ? ItemPicture::SendOnly : ItemPicture::Nothing;
    }
    if (item->image) {
        return ItemPicture::Nothing;
    }
    item->image = image;
    return ItemPicture::StoreAndSend;
}

bool OutgoingPreview::release(double time) {
    if (!preview_ || preview_->releasedAt) {
        return false;
    }
    preview_->releasedAt = time;
    return true;
}

std::optional<TavrinFilePreview> OutgoingPreview::clear(bool onlyWhileDragging) {
    if (!preview_ || (onlyWhileDragging && preview_->releasedAt)) {
        return std::nullopt;
    }
    pendingPose_.cancel();
    return std::exchange(preview_, std::nullopt);
}

bool OutgoingPreview::isEngaged(std::uint8_t pull) {
    // Byte 1 is engaged by itself, while 2 to 255 are scaled to 0 to 1. 192 gives 190 / 254 =
    // 0.748, not engaged; 193 gives 0.752, engaged.
    return pull == 1 || (pull >= 2 && (pull - 2) / 254.0 >= kEngagedPull);
}

OutgoingPreview::Send OutgoingPreview::snapshotSend(std::uint8_t sent, std::uint8_t pull,
                                                    bool peerTakesGradedPull, double lastSent, double now) {
    if (sent == pull) {
        return Send::Nothing;
    }
    const bool openedOrClosed = (sent == 0) != (pull == 0);
    if (!openedOrClosed && !peerTakesGradedPull) {
        return Send::Nothing; // such a peer only learns whether the zone is open
    }
    // Opening, closing and crossing the engaged threshold skip the interval. From 190 to 200 goes
    // out at once, while 100 to 120 waits if the last send was under 1/30 s ago.
    if (openedOrClosed || isEngaged(sent) != isEngaged(pull) || now - lastSent >= kSnapshotInterval) {
        return Send::Now;
    }
    return Send::Later;
}

} // namespace tavrin::link
