/*
 * Adapts the net and dnssd classes to the link's interfaces. The factory methods at the end turn
 * TlsSettings into net::Parameters and wrap what they create in an adapter that owns it. Calls go
 * down through the adapter; states, data and errors come back up through lambdas that translate
 * the types. The connection and listener adapters hand their handlers to the object beneath, while
 * the browser adapter keeps its own, because its inner browser does not exist until start().
 */
#include "link/connection/NetLinkNetwork.h"

#include "platform/dnssd/Backend.h"
#include "platform/net/Connection.h"
#include "platform/net/Listener.h"
#include "platform/net/Network.h"

#include <cerrno>

namespace tavrin::link {
namespace {

// Serves connections and listeners alike, so equal settings give both ends equal parameters. The
// key alone decides between TLS and plain TCP: when it is empty, the cipher suite, identity,
// application protocols and peerToPeer are ignored.
net::Parameters parametersFor(const TlsSettings& tls) {
    if (tls.psk.isEmpty()) {
        // No key: plain TCP (the cube service seals its own frames).
        auto parameters = net::Parameters::tcp();
        parameters.setNoDelay(true);
        return parameters;
    }
    net::TlsOptions options;
    options.cipherSuite = tls.cipherSuite;
    options.presharedKey = tls.psk;
    options.pskIdentity = tls.identity;
    // Protocol names are bytes on the wire. They keep their order and are encoded as UTF-8 here,
    // which tlsMetadata() reverses for the name agreed on.
    for (const auto& name : tls.applicationProtocols) {
        options.applicationProtocols.push_back(name.toUtf8());
    }
    // The settings come from PairingKey, which only makes valid ones.
    auto parameters = net::Parameters::tls(std::move(options));
    // Q_ASSERT is compiled out of release builds, so settings built anywhere else must also be
    // ones that net::Parameters::tls accepts.
    Q_ASSERT(parameters);
    parameters->setNoDelay(true);
    parameters->setIncludePeerToPeer(tls.peerToPeer);
    return *parameters;
}

ConnectionState stateOf(net::Connection::State state) {
    switch (state) {
    case net::Connection::State::Preparing:
        return ConnectionState::Preparing;
    case net::Connection::State::Ready:
        return ConnectionState::Ready;
    case net::Connection::State::Waiting:
        return ConnectionState::Waiting;
    case net::Connection::State::Failed:
        return ConnectionState::Failed;
    case net::Connection::State::Cancelled:
        // Leaves the switch for the shared return below, which gives the function a result on
        // every path.
        break;
    }
    return ConnectionState::Cancelled;
}

// The lambdas it installs capture the caller's handler and never this, so they do not depend on
// the adapter's lifetime.
class NetLinkConnection final : public LinkConnection {
public:
    explicit NetLinkConnection(std::unique_ptr<net::Connection> connection)
        : connection_(std::move(connection)) {}

    void setStateHandler(StateHandler handler) override {
        // An empty handler must be passed on as nullptr. Wrapped in the lambda it would look like
        // a set handler and throw std::bad_function_call at the next state change.
        if (!handler) {
            connection_->setStateHandler(nullptr);
            return;
        }
        connection_->setStateHandler(
            [handler = std::move(handler)](net::Connection::State state, std::optional<net::Error> error) {
                handler(stateOf(state), error);
            });
    }

    void start() override { connection_->start(); }

    void send(const QByteArray& bytes, SendCompletion completion) override {
        connection_->send(bytes, std::move(completion));
    }

    // The completion has no end-of-stream flag, so the end is folded into the error. If 16 bytes
    // are asked for and the stream ends early without an error, the caller gets whatever data was
    // handed over together with ENODATA. An error already present is kept. Callers must therefore
    // look at the error before using the data.
    void receive(std::size_t exactly, ReceiveCompletion completion) override {
        connection_->receive(exactly, [completion = std::move(completion)](QByteArray data, bool endOfStream,
                                                                           std::optional<net::Error> error) {
            if (endOfStream && !error) {
                // The stream ended before the bytes asked for: a failure for every caller.
                error = net::Error{net::Error::Domain::Posix, ENODATA};
            }
            completion(data, error);
        });
    }

    void cancel() override { connection_->cancel(); }

    std::optional<TlsMetadata> tlsMetadata() const override {
        const auto& metadata = connection_->tlsMetadata();
        if (!metadata) {
            return std::nullopt;
        }
        TlsMetadata converted{metadata->cipherSuite, std::nullopt};
        // Without an agreed protocol the field stays empty, which is distinct from an agreed name
        // that is an empty string.
        if (metadata->applicationProtocol) {
            converted.applicationProtocol = QString::fromUtf8(*metadata->applicationProtocol);
        }
        return converted;
    }

    net::Endpoint endpoint() const override { return connection_->endpoint(); }

    std::optional<net::HostPort> remoteAddress() const override {
        const auto& remote = connection_->remoteEndpoint();
        // Two cases give nothing: no remote endpoint is known, or it is known but is not a host
        // and port.
        if (!remote || !remote->hostPort()) {
            return std::nullopt;
        }
        return *remote->hostPort();
    }


private:
    std::unique_ptr<net::Connection> connection_;
};

class NetLinkListener final : public LinkListener {
public:
    explicit NetLinkListener(std::unique_ptr<net::Listener> listener) : listener_(std::move(listener)) {}

    void setStateHandler(StateHandler handler) override {
        listener_->setStateHandler(
            [handler = std::move(handler)](net::Listener::State state, std::optional<net::Error> error) {
                // These three states are the ones passed on, so this adapter never reports
                // ListenerState::Waiting. The handler is called unchecked and must not be empty.
                switch (state) {
                case net::Listener::State::Ready:
                    handler(ListenerState::Ready, error);
                    return;
                case net::Listener::State::Failed:
                    handler(ListenerState::Failed, error);
                    return;
                case net::Listener::State::Cancelled:
                    handler(ListenerState::Cancelled, error);
                    return;
                }
            });
    }

    void setConnectionHandler(ConnectionHandler handler) override {
        listener_->setNewConnectionHandler(
            [handler = std::move(handler)](std::unique_ptr<net::Connection> c) {
                // Ownership moves into a shared adapter that is handed over as a temporary. A
                // handler that does not keep the pointer lets the connection be destroyed when it
                // returns.
                handler(std::make_shared<NetLinkConnection>(std::move(c)));
            });
    }

    void setServiceHandler(ServiceHandler handler) override {
        listener_->setServiceHandler([handler = std::move(handler)](net::Listener::ServiceEvent event) {
            handler(event == net::Listener::ServiceEvent::Registered);
        });
    }

    void setService(std::optional<ServiceAdvert> advert) override {
        if (!advert) {
            listener_->setService(std::nullopt);
            return;
        }
        // The domain is fixed to the one LinkBrowser watches; another would keep the service out
        // of its results.
        listener_->setService(net::Listener::Service{
            dnssd::ServiceName{advert->name, advert->type, QStringLiteral("local.")}, advert->txt});
    }

    void start() override { listener_->start(); }
    void cancel() override { listener_->cancel(); }
    std::optional<std::uint16_t> port() const override { return listener_->port(); }

private:
    std::unique_ptr<net::Listener> listener_;
};

// Its callbacks capture this, so the inner browser must not outlive the adapter, which is why the
// adapter owns it. Handlers are looked up at each event and may be set or replaced after start().
class NetLinkBrowser final : public LinkBrowser {
public:
    NetLinkBrowser(dnssd::Backend& discovery, QString type, bool includeTxt)
        : discovery_(discovery), type_(std::move(type)), includeTxt_(includeTxt) {}

    void setStateHandler(StateHandler handler) override { stateHandler_ = std::move(handler); }
    void setResultsHandler(ResultsHandler handler) override { resultsHandler_ = std::move(handler); }

    void start() override {
        // A second start() is ignored while a browser exists. After cancel() a new one can be
        // started, but the handlers must be set again first.
        if (browser_) {
            return;
        }
        browser_ = discovery_.browse(
            type_, includeTxt_,
            [this](dnssd::Browser::State state, std::optional<net::Error> error) {
                if (!stateHandler_) {
                    return;
                }
                switch (state) {
                case dnssd::Browser::State::Ready:
                    stateHandler_(BrowserState::Ready, error);
                    return;
                case dnssd::Browser::State::Waiting:
                    stateHandler_(BrowserState::Waiting, error);
                    return;
                case dnssd::Browser::State::Failed:
                    stateHandler_(BrowserState::Failed, error);
                    return;
                }
            },
            [this](const std::vector<dnssd::BrowseResult>& results) {
                if (resultsHandler_) {
                    resultsHandler_(results);
                }
            });
    }

    void cancel() override {
        // Handlers go first, so an event raised while the browser is torn down no longer reaches
        // the caller.
        stateHandler_ = nullptr;
        resultsHandler_ = nullptr;
        browser_.reset();
    }

private:
    dnssd::Backend& discovery_;
    QString type_;
    bool includeTxt_;
    StateHandler stateHandler_;
    ResultsHandler resultsHandler_;
    // Declared last, hence destroyed first, while the handlers its callbacks read still exist.
    std::unique_ptr<dnssd::Browser> browser_;
};

} // namespace

std::shared_ptr<LinkConnection> NetLinkNetwork::makeConnection(const net::Endpoint& to,
                                                               const TlsSettings& tls) {
    return std::make_shared<NetLinkConnection>(
        std::make_unique<net::Connection>(network_, to, parametersFor(tls)));
}

std::variant<std::unique_ptr<LinkListener>, net::Error> NetLinkNetwork::makeListener(const TlsSettings& tls,
                                                                                     std::uint16_t port) {
    auto created = net::Listener::create(network_, parametersFor(tls), port);
    // The error is returned as a value, so the caller learns of it before it has set any handler.
    if (auto* error = std::get_if<net::Error>(&created)) {
        return *error;
    }
    return std::make_unique<NetLinkListener>(std::move(std::get<std::unique_ptr<net::Listener>>(created)));
}

std::unique_ptr<LinkBrowser> NetLinkNetwork::makeBrowser(const QString& type, bool includeTxt) {
    // The browser keeps a reference to the discovery backend, which must outlive it.
    return std::make_unique<NetLinkBrowser>(discovery_, type, includeTxt);
}

} // namespace tavrin::link
