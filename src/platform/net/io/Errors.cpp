#include "platform/net/io/Errors.h"

#include <asio/error.hpp>

namespace tavrin::net::io {

Error errorFrom(const std::error_code& error) {
    if (error.category() == asio::error::get_netdb_category() ||
        error.category() == asio::error::get_addrinfo_category()) {
        return {Error::Domain::Dns, error.value()};
    }
    if (error.category() == asio::error::get_system_category() ||
        error.category() == std::system_category()) {
        return posixError(error.value());
    }
    // The peer closed where a close was not expected (asio's eof lives in its own category).
    if (error == asio::error::eof) {
        return posixError(ECONNRESET);
    }
    return posixError(EIO);
}

} // namespace tavrin::net::io
