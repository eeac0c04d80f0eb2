#pragma once

#include "link/connection/LinkNetwork.h"

#include <optional>
#include <string>

namespace tavrin::pairing {

// The control connections between two phones are plain TCP, over peer-to-peer interfaces too.
inline link::TlsSettings plainPeerToPeer() {
    link::TlsSettings settings;
    settings.peerToPeer = true;
    return settings;
}

// What kind of route an endpoint is, for log lines: "IPv4" or "IPv6" for an address, "Bonjour" for a
// service on any interface, "scoped Bonjour" for one bound to an interface, "other" otherwise. Addresses
// themselves stay out of the log.
inline std::string routeKind(const net::Endpoint& endpoint) {
    if (const auto* address = endpoint.hostPort()) {
        return address->host.ipv4() ? "IPv4" : address->host.ipv6() ? "IPv6" : "other";
    }
    if (const auto* service = endpoint.service()) {
        return service->interfaceName.isEmpty() ? "Bonjour" : "scoped Bonjour";
    }
    return "other";
}

// An optional error as the log lines give it.
inline std::string errorText(const std::optional<net::Error>& error) {
    return error ? error->description().toStdString() : std::string("nil");
}

} // namespace tavrin::pairing
