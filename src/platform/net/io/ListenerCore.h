#pragma once

#include "platform/net/Endpoint.h"
#include "platform/net/Error.h"
#include "platform/net/Listener.h"
#include "platform/net/Parameters.h"
#include "platform/net/io/ConnectionCore.h"
#include "platform/net/io/HandshakeLine.h"
#include "platform/net/io/HandshakeMeter.h"
#include "platform/net/io/HandshakeQuota.h"
#include "platform/net/io/IoThread.h"
#include "platform/net/io/TlsContext.h"

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace tavrin::net::io {

// The I/O-thread side of a Listener: the accepting socket. Apart from bind() and port(), every member
// is called on the I/O thread; its sinks run on the main thread.
class ListenerCore : public std::enable_shared_from_this<ListenerCore>, public Abortable {
public:
    using StateSink = std::function<void(Listener::State, std::optional<Error>)>;
    // The connection stays here until the main thread claims it, so that no socket waits in the main
    // thread's queue where it could outlive the I/O thread.
    using ConnectionSink = std::function<void(std::weak_ptr<ConnectionCore>, const HostPort&)>;

    // On the main thread, before the I/O thread sees it: a dual-stack socket bound to `port` and listening
    // (IPv4 only where IPv6 is missing).
    static std::variant<std::shared_ptr<ListenerCore>, Error> bind(IoThread& io, const Parameters& parameters,
                                                                   std::uint16_t port);
    ListenerCore(IoThread& io, const Parameters& parameters);

    std::uint16_t port() const { return port_; }

    void setSinks(StateSink state, ConnectionSink connection);
    void start();
    // Stops accepting without a state event (the main side reports why).
    void close();
    void cancel();
    void abort() override;
    // The main thread took the connection over.
    void claimed(const std::shared_ptr<ConnectionCore>& connection);

private:
    // An accepted connection before it has a place: its socket and what it sent.
    struct Arrival {
        asio::ip::tcp::socket socket;
        asio::ip::tcp::endpoint remote;
        std::shared_ptr<HandshakeMeter> meter;
    };

    void accept();
    // Accepts again a moment later: the process is short of descriptors.
    void acceptAfterPause();
    void arrive(Arrival arrival);
    // Gives the waiting arrivals the places that are free or held by handshakes that give way to them,
    // and keeps looking while any wait.
    void placeWaiting();
    // A place for `arrival`, if its progress earns one; then it is handed over.
    bool place(Arrival& arrival);
    void handOver(Arrival arrival, std::unique_ptr<HandshakeQuota::Ticket> ticket);
    // Makes a handshake give way to a newcomer.
    void dropHandshake(HandshakeHolder& holder);
    double now() const;
    void emit(Listener::State state, std::optional<Error> error = std::nullopt);

    IoThread& io_;
    std::optional<TlsOptions> tls_;
    bool noDelay_ = false;
    std::shared_ptr<const TlsContext> tlsContext_;
    asio::ip::tcp::acceptor acceptor_;
    std::uint16_t port_ = 0;
    StateSink stateSink_;
    ConnectionSink connectionSink_;
    std::vector<std::shared_ptr<ConnectionCore>> unclaimed_;
    std::shared_ptr<HandshakeQuota> handshakes_;
    HandshakeLine<Arrival> line_;
    asio::steady_timer lineTimer_;
    bool lineTimerSet_ = false;
    asio::steady_timer reserveTimer_;
    const std::chrono::steady_clock::time_point createdAt_ = std::chrono::steady_clock::now();
    bool started_ = false;
    bool closed_ = false;
};

} // namespace tavrin::net::io
