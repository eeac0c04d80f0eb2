#include "platform/net/io/ListenerCore.h"

#include "platform/net/io/Addresses.h"
#include "platform/net/io/Errors.h"
#include "platform/runtime/MainThread.h"

#include <asio/ip/v6_only.hpp>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>

namespace tavrin::net::io {

namespace {

// Accepted connections in their handshake, and those waiting for a place: low enough that a burst holds
// few descriptors and little memory.
constexpr std::size_t kHandshakesPerSource = 8;
constexpr std::size_t kHandshakesInAll = 64;
constexpr HandshakeLineLimits kLineLimits{32, 128, 5.0};
// How often the line is offered places while anyone waits: a held handshake may have fallen idle.
constexpr std::chrono::milliseconds kLineInterval{50};
// How long a connection that sends nothing stays in the kernel before it is handed over anyway (and then
// has to hold its own against the handshakes that move).
constexpr int kDeferAcceptSeconds = 5;

// Descriptors a listener leaves to the rest of the program: a connection that would leave fewer free is
// closed as soon as it is accepted, and accepting rests a moment, so that a flood of connections never
// takes the process's last descriptors (its files, its dialling, the next listener need them).
constexpr rlim_t kDescriptorReserve = 32;
constexpr std::chrono::milliseconds kReservePause{20};

// True when the descriptor just handed out leaves fewer than the reserve free. The system hands out the
// lowest free number, so every descriptor below `fd` is in use.
bool leavesTooFewDescriptors(int fd) {
    rlimit limit{};
    if (fd < 0 || ::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return false;
    }
    return static_cast<rlim_t>(fd) + kDescriptorReserve >= limit.rlim_cur;
}

// accept(2) failures that concern only the connection being accepted; the listener goes on.
bool concernsOnlyThatConnection(const std::error_code& error) {
    switch (error.value()) {
    case ECONNABORTED:
    case EPROTO:
    case ENETDOWN:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case EOPNOTSUPP:
    case ENETUNREACH:
        return error.category() == asio::error::get_system_category();
    default:
        return false;
    }
}

std::error_code openDualStack(asio::ip::tcp::acceptor& acceptor, std::uint16_t port) {
    std::error_code error;
    acceptor.open(asio::ip::tcp::v6(), error);
    if (!error) {
        acceptor.set_option(asio::ip::v6_only(false), error);
    }
    if (!error) {
        acceptor.set_option(asio::socket_base::reuse_address(true), error);
    }
    if (!error) {
        acceptor.bind({asio::ip::address_v6::any(), port}, error);
    }
    if (error == std::errc::address_family_not_supported || error == std::errc::address_not_available) {
        std::error_code ignored;
        acceptor.close(ignored);
        acceptor.open(asio::ip::tcp::v4(), error);
        if (!error) {
            acceptor.set_option(asio::socket_base::reuse_address(true), error);
        }
        if (!error) {
            acceptor.bind({asio::ip::address_v4::any(), port}, error);
        }
    }
    if (!error) {
        acceptor.listen(asio::socket_base::max_listen_connections, error);
    }
    return error;
}

// On a listener whose peers speak first (TLS: the client's hello), the system hands over a connection
// only once its first bytes are there; one that sends nothing waits in the kernel, at no cost here,
// until the time is up.
void deferAcceptUntilData(asio::ip::tcp::acceptor& acceptor) {
    const int seconds = kDeferAcceptSeconds;
    ::setsockopt(acceptor.native_handle(), IPPROTO_TCP, TCP_DEFER_ACCEPT, &seconds, sizeof seconds);
}

} // namespace

std::variant<std::shared_ptr<ListenerCore>, Error>
ListenerCore::bind(IoThread& io, const Parameters& parameters, std::uint16_t port) {
    auto core = std::make_shared<ListenerCore>(io, parameters);
    if (const std::error_code error = openDualStack(core->acceptor_, port)) {
        return errorFrom(error);
    }
    if (parameters.tlsOptions()) {
        deferAcceptUntilData(core->acceptor_);
    }
    std::error_code error;
    core->port_ = core->acceptor_.local_endpoint(error).port();
    if (error) {
        return errorFrom(error);
    }
    io.track(core);
    return core;
}

ListenerCore::ListenerCore(IoThread& io, const Parameters& parameters)
    : io_(io), tls_(parameters.tlsOptions()), noDelay_(parameters.noDelay()), acceptor_(io.context()),
      handshakes_(std::make_shared<HandshakeQuota>(kHandshakesPerSource, kHandshakesInAll)),
      line_(kLineLimits), lineTimer_(io.context()), reserveTimer_(io.context()) {}

void ListenerCore::setSinks(StateSink state, ConnectionSink connection) {
    stateSink_ = std::move(state);
    connectionSink_ = std::move(connection);
}

void ListenerCore::emit(Listener::State state, std::optional<Error> error) {
    if (stateSink_) {
        postToMain([sink = stateSink_, state, error] { sink(state, error); });
    }
}

void ListenerCore::start() {
    if (started_ || closed_) {
        return;
    }
    started_ = true;
    if (tls_) {
        auto created = TlsContext::create(*tls_, TlsRole::Server);
        if (const auto* failure = std::get_if<Error>(&created)) {
            emit(Listener::State::Failed, *failure);
            close();
            return;
        }
        tlsContext_ = std::get<std::shared_ptr<const TlsContext>>(std::move(created));
    }
    emit(Listener::State::Ready);
    accept();
}

void ListenerCore::accept() {
    acceptor_.async_accept([self = shared_from_this()](std::error_code error, asio::ip::tcp::socket socket) {
        if (self->closed_) {
            return;
        }
        if (error) {
            if (concernsOnlyThatConnection(error)) {
                self->accept();
                return;
            }
            self->emit(Listener::State::Failed, errorFrom(error));
            self->close();
            return;
        }
        std::error_code ignored;
        if (leavesTooFewDescriptors(socket.native_handle())) {
            socket.close(ignored);
            self->acceptAfterPause();
            return;
        }
        if (self->noDelay_) {
            socket.set_option(asio::ip::tcp::no_delay(true), ignored);
        }
        const auto remote = socket.remote_endpoint(error);
        // A peer that is already gone is not worth handing over.
        if (!error && self->connectionSink_) {
            auto meter = std::make_shared<HandshakeMeter>();
            if (const std::size_t waiting = socket.available(ignored); waiting > 0) {
                meter->arrived(waiting);
            }
            self->arrive(Arrival{std::move(socket), remote, std::move(meter)});
        }
        self->accept();
    });
}

void ListenerCore::acceptAfterPause() {
    reserveTimer_.expires_after(kReservePause);
    reserveTimer_.async_wait([self = shared_from_this()](std::error_code error) {
        if (!error && !self->closed_) {
            self->accept();
        }
    });
}

void ListenerCore::arrive(Arrival arrival) {
    if (arrival.meter->progress().bytesReceived == 0) {
        // Nothing sent yet: not worth a place in the line. Without one it is closed here.
        place(arrival);
        return;
    }
    const asio::ip::address source = arrival.remote.address();
    // What has to leave the line for it is closed as it goes.
    line_.join(source, std::move(arrival), now()).reset();
    placeWaiting();
}

void ListenerCore::placeWaiting() {
    line_.offer(
        now(), [this](const asio::ip::address& source) { return handshakes_->placesOf(source); },
        [this](const asio::ip::address&, Arrival& arrival) { return place(arrival); }, [](Arrival) {});
    if (line_.empty() || lineTimerSet_ || closed_) {
        return;
    }
    lineTimerSet_ = true;
    lineTimer_.expires_after(kLineInterval);
    lineTimer_.async_wait([self = shared_from_this()](std::error_code error) {
        self->lineTimerSet_ = false;
        if (!error && !self->closed_) {
            self->placeWaiting();
        }
    });
}

bool ListenerCore::place(Arrival& arrival) {
    auto admission = handshakes_->admit(arrival.remote.address(), arrival.meter->progress());
    if (admission.dropped) {
        dropHandshake(*admission.dropped);
    }
    if (!admission.ticket) {
        return false;
    }
    handOver(std::move(arrival), std::move(admission.ticket));
    return true;
}

void ListenerCore::handOver(Arrival arrival, std::unique_ptr<HandshakeQuota::Ticket> ticket) {
    auto core = ConnectionCore::accepted(io_, std::move(arrival.socket), tlsContext_, std::move(ticket),
                                         std::move(arrival.meter));
    unclaimed_.push_back(core);
    postToMain([sink = connectionSink_, core = std::weak_ptr(core), remote = hostPortFrom(arrival.remote)] {
        sink(core, remote);
    });
}

double ListenerCore::now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - createdAt_).count();
}

void ListenerCore::claimed(const std::shared_ptr<ConnectionCore>& connection) {
    std::erase(unclaimed_, connection);
}

void ListenerCore::dropHandshake(HandshakeHolder& holder) {
    // One the main thread has not taken yet just goes; a taken one fails there.
    std::erase_if(unclaimed_, [&](const std::shared_ptr<ConnectionCore>& core) {
        return static_cast<HandshakeHolder*>(core.get()) == &holder;
    });
    holder.dropHandshake();
}

void ListenerCore::close() {
    closed_ = true;
    std::error_code ignored;
    acceptor_.close(ignored);
    line_.clear();
    lineTimer_.cancel();
    reserveTimer_.cancel();
    // Connections the main thread has not taken yet close with them.
    unclaimed_.clear();
}

void ListenerCore::abort() {
    stateSink_ = nullptr;
    connectionSink_ = nullptr;
    close();
}

void ListenerCore::cancel() {
    close();
    emit(Listener::State::Cancelled);
}

} // namespace tavrin::net::io
