#pragma once

#include "link/pairing/PairingKey.h"

#include <QString>

namespace tavrin::link {

// The user-defaults key telling whether this phone runs the listener of a phone-peer pairing: written
// when such a pairing starts, read to choose between listening and dialling.
inline QString phonePeerListensKey(const PairingKey& key) {
    return QStringLiteral("phonePeerListens.") + key.serviceName();
}

// The user-defaults key holding the paired peer's display name, as its hello last gave it.
inline QString pairedPeerDisplayNameKey(const PairingKey& key) {
    return QStringLiteral("pairedPeerDisplayName.") + key.serviceName();
}

} // namespace tavrin::link
