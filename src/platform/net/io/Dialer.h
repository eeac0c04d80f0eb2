#pragma once

#include "platform/net/Endpoint.h"
#include "platform/net/Error.h"

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <deque>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

namespace tavrin::net::io {

// Connects to the first reachable of a list of hosts and ports, in order, looking host names up on the
// way. I/O thread only; pending operations keep it alive.
class Dialer : public std::enable_shared_from_this<Dialer> {
public:
    // A connected socket, or the error of the last attempt (DNS NoSuchRecord when there was none).
    using Done = std::function<void(std::variant<asio::ip::tcp::socket, Error>)>;

    Dialer(asio::io_context& io, bool noDelay);

    void dial(std::vector<HostPort> candidates, Done done);
    // `done` is not called after this.
    void cancel();

private:
    void next();
    void attempt(const asio::ip::tcp::endpoint& address);
    void finish(std::variant<asio::ip::tcp::socket, Error> result);

    asio::io_context& io_;
    bool noDelay_;
    asio::ip::tcp::socket socket_;
    asio::ip::tcp::resolver resolver_;
    std::deque<HostPort> candidates_;
    // Addresses of the candidate being tried.
    std::deque<asio::ip::tcp::endpoint> addresses_;
    Error lastError_;
    Done done_;
};

} // namespace tavrin::net::io
