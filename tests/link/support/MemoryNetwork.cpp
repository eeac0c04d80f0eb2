/*
 * Simulates connections, listeners and service browsing in memory, with the test's scheduler in
 * place of sockets and threads. A shared State holds the ports and browsers; a connection that
 * dials looks up its listener there and gets a server-side twin, whose start() carries out the
 * handshake. After that send() appends to the other side's buffer and pump() hands bytes to a
 * waiting read. Handlers and completions are called from posted work, not from inside the call
 * that causes them, so a test has to run the scheduler to see them.
 */
#include "MemoryNetwork.h"

#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>
#include <set>

namespace tavrin::link::test {
namespace {

constexpr int kDnsNoSuchRecord = -65554;
constexpr int kTlsHandshakeFailure = 40;

net::Host loopbackHost() {
    return *net::IPv4Address::parse(QStringLiteral("127.0.0.1"));
}

net::Endpoint loopback(std::uint16_t port) {
    return net::Endpoint(net::HostPort{loopbackHost(), port});
}

class MemoryConnection;
class ListenerCore;
class BrowserCore;

} // namespace

constexpr std::uint16_t kFirstListenerPort = 40000;

// Held in common by the network and by the connections, listeners and browsers made from it, so
// these can still post work and release ports after the MemoryNetwork object is gone.
struct MemoryNetwork::State : std::enable_shared_from_this<MemoryNetwork::State> {
    explicit State(ManualScheduler& s) : scheduler(s) {}

    ManualScheduler& scheduler;
    // A port is entered here when its listener is made and leaves on cancel, while it appears in
    // listening only from start() on. A listener that has not started therefore already blocks its
    // port but cannot be reached.
    std::set<std::uint16_t> portsInUse;
    std::map<std::uint16_t, std::weak_ptr<ListenerCore>> listening;
    std::vector<std::weak_ptr<BrowserCore>> browsers;
    std::uint16_t nextPort = kFirstListenerPort;
    std::uint16_t nextEphemeral = 50000;
    bool recordsHeld = false;

    // The work becomes a std::function, so what it captures must be copyable. release() lets go of
    // what after() returns, leaving nothing to call the work off with; that is why posted closures
    // check for themselves whether their target is still alive and wanted.
    template <class F> void post(F work) {
        scheduler.after(0, std::function<void()>(std::move(work))).release();
    }

    void publishResults();
    std::shared_ptr<ListenerCore> resolve(const net::Endpoint& to) const;
};

namespace {

class MemoryConnection final : public LinkConnection, public std::enable_shared_from_this<MemoryConnection> {
public:
    MemoryConnection(std::shared_ptr<MemoryNetwork::State> network, net::Endpoint endpoint, TlsSettings tls,
                     bool isServer)
        : network_(std::move(network)), endpoint_(std::move(endpoint)), tls_(std::move(tls)),
          isServer_(isServer) {}
    // Does not go through cancel(), which needs shared_from_this() and that is no longer available
    // in a destructor. The peer still learns of the close, but no Cancelled state is reported.
    ~MemoryConnection() override { closeQuietly(); }

    void setStateHandler(StateHandler handler) override { stateHandler_ = std::move(handler); }

    void start() override {
        if (started_) {
            return;
        }
        // Set before anything is posted, because tryHandshake() wants both sides started. The
        // client has passed this point before its server twin exists, so the twin's own start() is
        // what sets the handshake going.
        started_ = true;
        notify(ConnectionState::Preparing, std::nullopt);
        if (isServer_) {
            tryHandshake();
        } else {
            auto self = shared_from_this();
            network_->post([self] { self->dialOut(); });
        }
    }

    void send(const QByteArray& bytes, SendCompletion completion) override {
        auto self = shared_from_this();
        network_->post([self, bytes, completion = std::move(completion)] {
            auto peer = self->peer_.lock();
            // Checked when the posted work runs, not when send() is called. Bytes sent before the
            // handshake has finished are not queued for later: if the connection is still not
            // ready by then, they are dropped and the completion gets ENOTCONN.
            if (!self->ready_ || self->closed_ || !peer) {
                completion(net::Error{net::Error::Domain::Posix, ENOTCONN});
                return;
            }
            peer->inbound_.append(bytes);
            peer->pump();
            completion(std::nullopt);
        });
    }

    void receive(std::size_t exactly, ReceiveCompletion completion) override {
        // The link reads strictly in sequence: a second read while one is outstanding is a bug.
        EXPECT_FALSE(pendingReceive_) << "two reads outstanding on one connection";
        pendingSize_ = exactly;
        pendingReceive_ = std::move(completion);
        auto self = shared_from_this();
        // Posted even if enough bytes are waiting already, so a completion does not run inside
        // receive() and a reader that asks again from its completion does not nest.
        network_->post([self] { self->pump(); });
    }

    void cancel() override {
        if (cancelled_) {
            return;
        }
        // Kept apart from closed_, which a failed handshake also sets: cancelling a failed
        // connection still reports Cancelled, once.
        cancelled_ = true;
        closeQuietly();
        // Reads still waiting fail, as on a real connection.
        auto self = shared_from_this();
        network_->post([self] { self->pump(); });
        notify(ConnectionState::Cancelled, std::nullopt);
    }

    std::optional<TlsMetadata> tlsMetadata() const override { return metadata_; }
    net::Endpoint endpoint() const override { return endpoint_; }
    std::optional<net::HostPort> remoteAddress() const override {
        // The address is unknown to callers until the handshake is done, although remotePort_ is
        // set earlier, when the two sides are joined.
        if (!ready_) {
            return std::nullopt;
        }
        return *loopback(remotePort_).hostPort();
    }

    void stallHandshake() { silent_ = true; }
    // The address the listening side sees it come from.
    void comeFrom(net::Host source) { source_ = std::move(source); }

    // The peers refer to each other weakly, so neither keeps the other alive; when one is dropped
    // by its owner, reads on the other end.
    void connectTo(const std::shared_ptr<MemoryConnection>& peer, std::uint16_t remotePort) {
        peer_ = peer;
        remotePort_ = remotePort;
    }

    void tryHandshake() {
        auto peer = peer_.lock();
        // A silent side stops here for good, neither failing nor becoming ready, which leaves the
        // other side waiting as it would for a host that connects and sends nothing.
        if (!peer || !started_ || !peer->started_ || closed_ || peer->closed_ || silent_ || peer->silent_) {
            return;
        }
        auto& server = isServer_ ? *this : *peer;
        auto& client = isServer_ ? *peer : *this;
        // Cipher suite, secret and identity all have to be equal, otherwise both sides fail with
        // the same TLS error.
        if (server.tls_.cipherSuite != client.tls_.cipherSuite || server.tls_.psk != client.tls_.psk ||
            server.tls_.identity != client.tls_.identity) {
            server.fail();
            client.fail();
            return;
        }
        TlsMetadata metadata{server.tls_.cipherSuite, std::nullopt};
        // The server's order decides: with the server offering a, b and the client b, a, the
        // result is a. Without a common name the handshake still succeeds and applicationProtocol
        // stays empty, so it is up to the caller to look at it.
        for (const auto& name : server.tls_.applicationProtocols) {
            if (client.tls_.applicationProtocols.contains(name)) {
                metadata.applicationProtocol = name;
                break;
            }
        }
        // Handlers run later from posted work, so by the time either one sees Ready both sides are
        // ready and can send.
        for (auto* side : {&server, &client}) {
            side->metadata_ = metadata;
            side->ready_ = true;
            side->notify(ConnectionState::Ready, std::nullopt);
        }
    }

private:
    void dialOut() {
        // The connection may have been cancelled between start() and this posted call.
        if (closed_) {
            return;
        }
        auto listener = network_->resolve(endpoint_);
        if (!listener) {
            const bool service = endpoint_.service() != nullptr;
            // Nothing here tries again: the connection stays in Waiting even if the service
            // appears later, and the caller has to make a new one. The error tells a missing
            // service from a port on which nobody listens.
            notify(ConnectionState::Waiting,
                   net::Error{service ? net::Error::Domain::Dns : net::Error::Domain::Posix,
                              service ? kDnsNoSuchRecord : ECONNREFUSED});
            return;
        }
        acceptInto(*listener);
    }

    // Defined after ListenerCore, whose members it needs.
    void acceptInto(ListenerCore& listener);

    void fail() {
        closed_ = true;
        notify(ConnectionState::Failed, net::Error{net::Error::Domain::Tls, kTlsHandshakeFailure});
    }

    void pump() {
        if (!pendingReceive_) {
            return;
        }
        const auto size = static_cast<qsizetype>(pendingSize_);
        // Looked at before the closed state, so bytes that arrived ahead of a close are still
        // delivered. With 5 bytes buffered, a read of 2 takes 2 and leaves 3 for the next.
        if (inbound_.size() >= size) {
            // Cleared before the call, so the completion can ask for the next read without
            // tripping the check in receive().
            auto completion = std::exchange(pendingReceive_, nullptr);
            const QByteArray data = inbound_.left(size);
            inbound_.remove(0, size);
            completion(data, std::nullopt);
            return;
        }
        auto peer = peer_.lock();
        // The stream has ended with too few bytes: what is left goes out together with ENODATA. If
        // 3 bytes are buffered and 4 were asked for, the reader gets those 3 and the error. A
        // connection not yet joined to a peer counts as ended too.
        if (closed_ || !peer || peer->closed_) {
            auto completion = std::exchange(pendingReceive_, nullptr);
            completion(std::exchange(inbound_, QByteArray()), net::Error{net::Error::Domain::Posix, ENODATA});
        }
    }

    void closeQuietly() {
        if (closed_) {
            return;
        }
        closed_ = true;
        // Only the peer is woken here, through a weak pointer so the posted work does not prolong
        // its life. Its pump() then finds this side closed or gone and ends a waiting read.
        if (auto peer = peer_.lock()) {
            auto weak = std::weak_ptr<MemoryConnection>(peer);
            network_->post([weak] {
                if (auto p = weak.lock()) {
                    p->pump();
                }
            });
        }
    }

    void notify(ConnectionState state, std::optional<net::Error> error) {
        // Weak, since the destructor of a connection must not wait on undelivered states; once it
        // is gone they are dropped. The handler is copied before the call, so it may replace
        // itself while it runs.
        auto weak = weak_from_this();
        network_->post([weak, state, error] {
            if (auto self = weak.lock(); self && self->stateHandler_) {
                auto handler = self->stateHandler_;
                handler(state, error);
            }
        });
    }

    std::shared_ptr<MemoryNetwork::State> network_;
    net::Endpoint endpoint_;
    TlsSettings tls_;
    bool isServer_;
    std::uint16_t remotePort_ = 0;
    net::Host source_ = loopbackHost();
    std::weak_ptr<MemoryConnection> peer_;
    StateHandler stateHandler_;
    bool started_ = false;
    bool silent_ = false;
    bool ready_ = false;
    bool closed_ = false;
    bool cancelled_ = false;
    std::optional<TlsMetadata> metadata_;
    QByteArray inbound_;
    std::size_t pendingSize_ = 0;
    ReceiveCompletion pendingReceive_;
};

// The part of a listener that posted work and State can point to, kept separate from the
// MemoryListener its owner holds.
class ListenerCore : public std::enable_shared_from_this<ListenerCore> {
public:
    ListenerCore(std::shared_ptr<MemoryNetwork::State> onNetwork, TlsSettings settings,
                 std::uint16_t boundPort)
        : network(std::move(onNetwork)), tls(std::move(settings)), port(boundPort) {}

    std::shared_ptr<MemoryNetwork::State> network;
    TlsSettings tls;
    std::uint16_t port;
    std::optional<ServiceAdvert> advert;
    LinkListener::StateHandler stateHandler;
    LinkListener::ConnectionHandler connectionHandler;
    LinkListener::ServiceHandler serviceHandler;
    bool started = false;
    bool cancelled = false;

    // Runs the work only if the listener is still there and not cancelled when its turn comes, so
    // a connection on its way to a listener cancelled meanwhile is not handed over.
    void deliver(std::function<void()> work) {
        auto weak = weak_from_this();
        network->post([weak, work = std::move(work)] {
            if (auto self = weak.lock(); self && !self->cancelled) {
                work();
            }
        });
    }
};

// Makes the server side with the listener's TLS settings and with source_ and a fresh port as its
// endpoint. The posted work holds the only owning reference to it: if the handler is missing, does
// not keep it, or is not called, the server side is destroyed and the client's reads end.
void MemoryConnection::acceptInto(ListenerCore& listener) {
    const auto clientPort = network_->nextEphemeral++;
    auto server = std::make_shared<MemoryConnection>(
        network_, net::Endpoint(net::HostPort{source_, clientPort}), listener.tls, true);
    server->connectTo(shared_from_this(), clientPort);
    connectTo(server, listener.port);
    // Copied now, so a handler set after this dial does not receive this connection.
    auto handler = listener.connectionHandler;
    listener.deliver([handler, server] {
        if (handler) {
            handler(server);
        }
    });
}

class MemoryListener final : public LinkListener {
public:
    explicit MemoryListener(std::shared_ptr<ListenerCore> core) : core_(std::move(core)) {}
    ~MemoryListener() override { cancel(); }

    void setStateHandler(StateHandler handler) override { core_->stateHandler = std::move(handler); }
    void setConnectionHandler(ConnectionHandler handler) override {
        core_->connectionHandler = std::move(handler);
    }
    void setServiceHandler(ServiceHandler handler) override { core_->serviceHandler = std::move(handler); }

    void setService(std::optional<ServiceAdvert> advert) override {
        core_->advert = std::move(advert);
        // Before start() there is nothing to announce; start() publishes whatever advert is set by
        // then.
        if (core_->started) {
            core_->network->publishResults();
        }
    }

    void start() override {
        if (core_->started || core_->cancelled) {
            return;
        }
        core_->started = true;
        core_->network->listening[core_->port] = core_;
        auto core = core_;
        core_->deliver([core] {
            if (core->stateHandler) {
                core->stateHandler(ListenerState::Ready, std::nullopt);
            }
            // Read when the work runs, so an advert set just after start() still counts. One set
            // later is published but brings no call to this handler.
            if (core->advert && core->serviceHandler) {
                core->serviceHandler(true);
            }
        });
        core_->network->publishResults();
    }

    void cancel() override {
        if (core_->cancelled) {
            return;
        }
        // The destructor comes through here as well, so the copied handler can run after the
        // MemoryListener is gone; what it captures must last that long.
        auto handler = core_->stateHandler;
        core_->cancelled = true;
        core_->network->listening.erase(core_->port);
        core_->network->portsInUse.erase(core_->port);
        core_->network->publishResults();
        // Posted directly, because deliver() would drop it now that cancelled is set.
        if (handler) {
            core_->network->post([handler] { handler(ListenerState::Cancelled, std::nullopt); });
        }
    }

    std::optional<std::uint16_t> port() const override {
        // Known only from start() on, even though the number was reserved when the listener was
        // made.
        return core_->started ? std::optional(core_->port) : std::nullopt;
    }

private:
    std::shared_ptr<ListenerCore> core_;
};

class BrowserCore {
public:
    QString type;
    bool includeTxt = false;
    bool started = false;
    bool cancelled = false;
    LinkBrowser::StateHandler stateHandler;
    LinkBrowser::ResultsHandler resultsHandler;
};

class MemoryBrowser final : public LinkBrowser {
public:
    MemoryBrowser(std::shared_ptr<MemoryNetwork::State> network, std::shared_ptr<BrowserCore> core)
        : network_(std::move(network)), core_(std::move(core)) {}
    ~MemoryBrowser() override { cancel(); }

    void setStateHandler(StateHandler handler) override { core_->stateHandler = std::move(handler); }
    void setResultsHandler(ResultsHandler handler) override { core_->resultsHandler = std::move(handler); }

    void start() override {
        if (core_->started) {
            return;
        }
        core_->started = true;
        network_->browsers.push_back(core_);
        std::weak_ptr<BrowserCore> weak = core_;
        network_->post([weak] {
            if (auto core = weak.lock(); core && !core->cancelled && core->stateHandler) {
                core->stateHandler(BrowserState::Ready, std::nullopt);
            }
        });
        // Sends the current set to all browsers, not just this one, so a browser may be given the
        // same results again.
        network_->publishResults();
    }

    // The core stays in State's list until it is destroyed; posted results see the flag and are
    // dropped. Unlike a listener, a browser does not report a cancelled state.
    void cancel() override { core_->cancelled = true; }

private:
    std::shared_ptr<MemoryNetwork::State> network_;
    std::shared_ptr<BrowserCore> core_;
};

} // namespace

void MemoryNetwork::State::publishResults() {
    // Browsers keep what they were last told while records are held. resolve() does not look at
    // this flag, so a service can still be dialled by name.
    if (recordsHeld) {
        return;
    }
    std::map<QString, std::vector<dnssd::BrowseResult>> byType;
    for (const auto& [port, weak] : listening) {
        auto listener = weak.lock();
        if (!listener || listener->cancelled || !listener->advert) {
            continue;
        }
        const auto& advert = *listener->advert;
        byType[advert.type].push_back(
            dnssd::BrowseResult{dnssd::ServiceName{advert.name, advert.type, QStringLiteral("local.")},
                                advert.txt,
                                {QStringLiteral("lo")}});
    }
    // Has to come before the loop, which uses lock() without checking its result.
    std::erase_if(browsers, [](const auto& weak) { return weak.expired(); });
    for (const auto& weak : browsers) {
        // A type without listeners yields an empty list, which is still sent; that is how a
        // browser learns that the last service has gone. Results are the whole current set, not
        // the changes.
        auto results = byType[weak.lock()->type];
        post([weak, results] {
            auto core = weak.lock();
            if (!core || core->cancelled || !core->resultsHandler) {
                return;
            }
            // The captured list is const inside the closure, so the TXT records are cleared in a
            // copy.
            auto shown = results;
            if (!core->includeTxt) {
                for (auto& result : shown) {
                    result.txt.clear();
                }
            }
            core->resultsHandler(shown);
        });
    }
}

// A service is matched by name and type without its domain, and an address by port alone without
// its host. The map is ordered by port, so if listeners on 40000 and 40003 advertise the same
// name, 40000 is found.
std::shared_ptr<ListenerCore> MemoryNetwork::State::resolve(const net::Endpoint& to) const {
    for (const auto& [port, weak] : listening) {
        auto listener = weak.lock();
        if (!listener || listener->cancelled) {
            continue;
        }
        if (const auto* service = to.service()) {
            if (listener->advert && listener->advert->name == service->service.name &&
                listener->advert->type == service->service.type) {
                return listener;
            }
        } else if (to.hostPort()->port == port) {
            return listener;
        }
    }
    return nullptr;
}

MemoryNetwork::MemoryNetwork(ManualScheduler& scheduler) : state_(std::make_shared<State>(scheduler)) {}

MemoryNetwork::~MemoryNetwork() = default;

std::shared_ptr<LinkConnection> MemoryNetwork::makeConnection(const net::Endpoint& to,
                                                              const TlsSettings& tls) {
    // Counted and recorded when the connection is made, whether or not it is started later. Silent
    // connections are not counted, so tests can compare this number around them.
    ++connectionsMade_;
    dialled_.push_back(to);
    return std::make_shared<MemoryConnection>(state_, to, tls, false);
}

void MemoryNetwork::holdRecords(bool held) {
    // Set before publishing: releasing the records sends browsers the state as it is now, while
    // holding them sends nothing.
    state_->recordsHeld = held;
    state_->publishResults();
}

std::shared_ptr<LinkConnection> MemoryNetwork::makeSilentConnection(const net::Endpoint& to,
                                                                    std::optional<net::Host> from) {
    // The empty TLS settings are not compared with the listener's, because a silent side leaves
    // the handshake before that step.
    auto connection = std::make_shared<MemoryConnection>(state_, to, TlsSettings{}, false);
    connection->stallHandshake();
    if (from) {
        connection->comeFrom(*from);
    }
    return connection;
}

std::variant<std::unique_ptr<LinkListener>, net::Error> MemoryNetwork::makeListener(const TlsSettings& tls,
                                                                                    std::uint16_t port) {
    if (port == 0) {
        // Ports given out run from 40000 up and start again there, never reaching 0 ("any port").
        while (state_->nextPort < kFirstListenerPort || state_->portsInUse.contains(state_->nextPort)) {
            state_->nextPort =
                state_->nextPort < kFirstListenerPort ? kFirstListenerPort : state_->nextPort + 1;
        }
        // The counter is 16 bits wide, so after 65535 it becomes 0 and the next search begins at
        // 40000 again. If a test has asked for 40000 itself, the first automatic port is 40001.
        port = state_->nextPort++;
    } else if (state_->portsInUse.contains(port)) {
        return net::Error{net::Error::Domain::Posix, EADDRINUSE};
    }
    // Reserved already here, so a second listener for the same port gets EADDRINUSE even if this
    // one is never started.
    state_->portsInUse.insert(port);
    return std::make_unique<MemoryListener>(std::make_shared<ListenerCore>(state_, tls, port));
}

std::unique_ptr<LinkBrowser> MemoryNetwork::makeBrowser(const QString& type, bool includeTxt) {
    auto core = std::make_shared<BrowserCore>();
    core->type = type;
    core->includeTxt = includeTxt;
    return std::make_unique<MemoryBrowser>(state_, std::move(core));
}

std::vector<std::uint16_t> MemoryNetwork::listeningPorts() const {
    std::vector<std::uint16_t> ports;
    for (const auto& [port, weak] : state_->listening) {
        if (!weak.expired()) {
            ports.push_back(port);
        }
    }
    return ports;
}

} // namespace tavrin::link::test
