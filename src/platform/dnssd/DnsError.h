#pragma once

#include "platform/net/Error.h"

namespace tavrin::dnssd {

// The codes this layer reports in the DNS domain of net::Error: the error numbers DNS-SD clients
// already know, so callers compare against the same values whichever backend is in use.
enum class DnsError : int {
    Unknown = -65537,
    BadParam = -65540,
    NameConflict = -65548,
    NoSuchRecord = -65554,
    ServiceNotRunning = -65563,
    Timeout = -65568,
};

inline net::Error dnsError(DnsError code) {
    return {net::Error::Domain::Dns, static_cast<int>(code)};
}

} // namespace tavrin::dnssd
