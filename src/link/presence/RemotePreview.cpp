/*
 * Holds the peer's preview and gathers landing pictures for one drag at a time: begin selects the
 * drag, expectImage registers an item, and receiveLandingImage takes pictures for registered
 * items.
 */
#include "link/presence/RemotePreview.h"

namespace tavrin::link {

void RemotePreview::setValue(std::optional<TavrinFilePreview> value) {
    if (value_ != value) {
        value_ = std::move(value);
        Q_EMIT valueChanged();
    }
}

void RemotePreview::begin(const std::optional<QUuid>& dragID) {
    // Repeating the current id keeps the pictures gathered so far.
    if (dragID == landingDragID_) {
        return;
    }
    landingDragID_ = dragID;
    missing_.clear();
    if (!landingImages_.empty()) {
        landingImages_.clear();
        Q_EMIT landingImagesChanged();
    }
}

void RemotePreview::expectImage(const QUuid& itemID, const QUuid& dragID) {
    // Awaited and received pictures share one limit, so an arrival leaves the total unchanged.
    if (dragID != landingDragID_ || missing_.size() + landingImages_.size() >= kMaxLandingImages) {
        return;
    }
    missing_.insert(itemID);
}

void RemotePreview::receiveLandingImage(const QByteArray& data, const QUuid& itemID, const QUuid& dragID) {
    // The erase both tests and uses up the expectation, so a second picture for the item is
    // dropped unless it is expected again.
    if (dragID != landingDragID_ || missing_.erase(itemID) == 0) {
        return;
    }
    landingImages_[itemID] = data;
    Q_EMIT landingImagesChanged();
}

} // namespace tavrin::link
