/*
 * Forwards the outgoing side's calls to `link_` and adds no state of its own. The queries turn an
 * absent key or preview into nullopt, and observe() folds four link signals into one callback
 * without arguments, so a listener has to ask status() and the other queries again to learn what
 * changed.
 */
#include "OutgoingLink.h"

#include "link/core/TavrinLink.h"

#include <QObject>

namespace tavrin::outgoing {

link::Status TavrinOutgoingLink::status() const {
    return link_.status();
}

bool TavrinOutgoingLink::isTransferring() const {
    return link_.isTransferring();
}

std::optional<QString> TavrinOutgoingLink::pairedServiceName() const {
    if (!link_.pairedKey()) {
        return std::nullopt;
    }
    return link_.pairedKey()->serviceName();
}

OutgoingLink::Observation TavrinOutgoingLink::observe(std::function<void()> changed) {
    using link::TavrinLink;
    // Shared because the deleter below must keep the list alive after this call returns.
    auto connections = std::make_shared<std::vector<QMetaObject::Connection>>();
    connections->push_back(QObject::connect(&link_, &TavrinLink::statusChanged, changed));
    connections->push_back(QObject::connect(&link_, &TavrinLink::isTransferringChanged, changed));
    connections->push_back(QObject::connect(&link_, &TavrinLink::pairingCompleted, changed));
    // The signal's string is dropped here, as `changed` takes no arguments.
    connections->push_back(QObject::connect(&link_, &TavrinLink::pairingForgotten, [changed](const QString&) {
        changed();
    }));
    // Only the deleter of this pointer matters: it cuts the four connections when the last copy
    // goes, so a caller that discards the result stops hearing changes at once. If the link was
    // destroyed first, its connections are already gone and disconnect() just returns false.
    return std::shared_ptr<void>(connections.get(), [connections](void*) {
        for (const auto& connection : *connections) {
            QObject::disconnect(connection);
        }
    });
}

bool TavrinOutgoingLink::canPreviewFiles() const {
    return link_.canPreviewFiles();
}

std::optional<QUuid> TavrinOutgoingLink::localFilePreviewID() const {
    // Without a local preview there is no id to read, so this check has to come before the
    // dereference.
    if (!link_.localFilePreview()) {
        return std::nullopt;
    }
    return link_.localFilePreview()->id;
}

void TavrinOutgoingLink::trackFilePreview(const QUuid& id, const link::TavrinFilePreview::Pose& pose) {
    link_.trackFilePreview(id, pose);
}

void TavrinOutgoingLink::setFilePreviewImage(const std::optional<QByteArray>& image, const QUuid& id) {
    link_.setFilePreviewImage(image, id);
}

void TavrinOutgoingLink::setFilePreviewItems(const std::vector<link::TavrinFilePreview::Item>& items,
                                             const QUuid& id, std::optional<bool> photosOnly) {
    link_.setFilePreviewItems(items, id, photosOnly);
}

void TavrinOutgoingLink::setFilePreviewItemImage(const std::optional<QByteArray>& image, const QUuid& itemID,
                                                 const QUuid& id, bool forLanding) {
    link_.setFilePreviewItemImage(image, itemID, id, forLanding);
}

void TavrinOutgoingLink::clearFilePreview(bool onlyWhileDragging) {
    link_.clearFilePreview(onlyWhileDragging);
}

} // namespace tavrin::outgoing
