/*
 * Forwards the calls of the lift interface to the one TavrinLink the adapter refers to and keeps
 * no state of its own, so each answer is the link's at the moment of the call. Several calls also
 * adapt: a pairing is read from the presence of a key, photo support from the capabilities, and
 * arguments the lift interface lacks are filled in here.
 */
#include "LiftLink.h"

#include "link/core/TavrinLink.h"

namespace tavrin::lift {

link::Status TavrinLiftLink::status() const { return link_.status(); }
// Looks only at whether a paired key is present, so a paired link answers true even while it is
// disconnected.
bool TavrinLiftLink::hasPairing() const { return link_.pairedKey().has_value(); }
bool TavrinLiftLink::isTransferring() const { return link_.isTransferring(); }
bool TavrinLiftLink::canPreviewFiles() const { return link_.canPreviewFiles(); }
bool TavrinLiftLink::supportsBatches() const { return link_.supportsBatches(); }
bool TavrinLiftLink::supportsHighResolutionPreview() const { return link_.supportsHighResolutionPreview(); }
bool TavrinLiftLink::supportsPhotoTransfer() const { return link_.capabilities().photoTransfer; }
bool TavrinLiftLink::receivesTrustedFilesOnly() const { return link_.receivesTrustedFilesOnly(); }
bool TavrinLiftLink::completingPairing() const { return link_.completingPairing(); }
// Emits the link's own signal from outside it; without a connected receiver the request has no
// effect.
void TavrinLiftLink::requestSetup() { Q_EMIT link_.setupRequested(); }

const std::optional<link::TavrinFilePreview>& TavrinLiftLink::localFilePreview() const {
    return link_.localFilePreview();
}
void TavrinLiftLink::trackFilePreview(const QUuid& id, const link::TavrinFilePreview::Pose& pose) {
    link_.trackFilePreview(id, pose);
}
void TavrinLiftLink::setFilePreviewItems(const std::vector<link::TavrinFilePreview::Item>& items, const QUuid& id) {
    link_.setFilePreviewItems(items, id, std::nullopt);
}
void TavrinLiftLink::setFilePreviewImage(const std::optional<QByteArray>& image, const QUuid& id) {
    link_.setFilePreviewImage(image, id);
}
void TavrinLiftLink::setFilePreviewItemImage(const std::optional<QByteArray>& image, const QUuid& itemID,
                                             const QUuid& id) {
    link_.setFilePreviewItemImage(image, itemID, id, false);
}
void TavrinLiftLink::clearFilePreview(bool onlyWhileDragging) { link_.clearFilePreview(onlyWhileDragging); }

} // namespace tavrin::lift
