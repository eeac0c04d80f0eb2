#pragma once

#include "link/protocol/LinkTypes.h"
#include "platform/net/Endpoint.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace tavrin::pairing {

// What the pairing controller needs of the phone-peer link. The owner reports the link's status changes
// and its completed pairings to the controller.
class PeerLink {
public:
    virtual ~PeerLink() = default;
    // Once paired with another phone there is nothing left to discover.
    virtual bool holdsPairingKey() const = 0;
    virtual link::Status status() const = 0;
    // The text of the link's last problem, if any.
    virtual std::optional<QString> issue() const = 0;

    // Pairs under the code both phones derived: as the TLS listener (`listenerReady` gets its port once it
    // listens) or as the client, toward `endpoint` or wherever discovery finds the listener. A pairing that
    // requires confirmation stays revocable until confirmPhonePairing(). False when the link cannot pair.
    virtual bool beginPhonePairing(const QString& secret, bool listens, bool requiresConfirmation,
                                   std::optional<net::Endpoint> endpoint,
                                   std::function<void(std::uint16_t)> listenerReady) = 0;
    virtual void confirmPhonePairing(const QString& secret) = 0;
    // Undoes whatever pairing is unfinished.
    virtual void abandonPairing() = 0;
    // Undoes the pairing under `secret` while it still awaits confirmation.
    virtual void abandonPhonePairing(const QString& secret) = 0;
};

} // namespace tavrin::pairing
