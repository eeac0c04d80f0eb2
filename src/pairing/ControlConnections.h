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

// An optional error as the log lines give it.
inline std::string errorText(const std::optional<net::Error>& error) {
    return error ? error->description().toStdString() : std::string("nil");
}

} // namespace tavrin::pairing
