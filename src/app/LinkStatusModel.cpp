/*
 * Mirrors a link's status and peer name for QML, signalling only real changes.
 */
#include "LinkStatusModel.h"

#include "link/core/TavrinLink.h"

namespace tavrin::app {

LinkStatusModel::LinkStatusModel(QObject* parent) : QObject(parent) {}

void LinkStatusModel::follow(link::TavrinLink& link) {
    const auto update = [this, &link] { show(link.status(), link.peerDisplayName()); };
    connect(&link, &link::TavrinLink::statusChanged, this, update);
    connect(&link, &link::TavrinLink::peerDisplayNameChanged, this, update);
    // The signals report later changes only, so the link's present state is read once here.
    update();
}

void LinkStatusModel::show(link::Status status, std::optional<QString> peerName) {
    if (status == status_ && peerName == peerName_) {
        return;
    }
    status_ = status;
    peerName_ = std::move(peerName);
    Q_EMIT changed();
}

} // namespace tavrin::app
