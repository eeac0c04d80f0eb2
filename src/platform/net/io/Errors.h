#pragma once

#include "platform/net/Error.h"

#include <cerrno>
#include <system_error>

namespace tavrin::net::io {

inline Error posixError(int code) {
    return {Error::Domain::Posix, code};
}

inline Error cancelledError() {
    return posixError(ECANCELED);
}

// A failed socket or name lookup: errno values stay POSIX, lookup failures are DNS.
Error errorFrom(const std::error_code& error);

} // namespace tavrin::net::io
