#pragma once

// The network as the link sees it: connections, listeners and browsers behind small interfaces, so the
// link runs over real sockets (NetLinkNetwork) or over an in-memory network on virtual time in tests.
//
// Every handler runs on the main thread, never inside the call that caused it. Handlers are dropped by
// cancel(); an object destroyed without cancel() is cancelled.

#include "link/pairing/PairingKey.h"
#include "platform/dnssd/Service.h"
#include "platform/net/Endpoint.h"
#include "platform/net/Error.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace tavrin::link {

// What TLS agreed on for one connection.
struct TlsMetadata {
    std::uint16_t cipherSuite = 0;
    std::optional<QString> applicationProtocol;

    bool operator==(const TlsMetadata&) const = default;
};

enum class ConnectionState { Preparing, Ready, Waiting, Failed, Cancelled };

// One TLS connection. Order of states: Preparing, then Ready, or Waiting (may recover to Ready), then
// Failed or Cancelled; Cancelled always follows cancel().
class LinkConnection {
public:
    using StateHandler = std::function<void(ConnectionState, std::optional<net::Error>)>;
    using SendCompletion = std::function<void(std::optional<net::Error>)>;
    // Exactly the bytes asked for, or an error; short data at the end of the stream comes with an error.
    using ReceiveCompletion = std::function<void(const QByteArray& data, std::optional<net::Error>)>;

    virtual ~LinkConnection() = default;

    virtual void setStateHandler(StateHandler handler) = 0;
    virtual void start() = 0;
    // Sends are delivered in call order, never interleaved.
    virtual void send(const QByteArray& bytes, SendCompletion completion) = 0;
    virtual void receive(std::size_t exactly, ReceiveCompletion completion) = 0;
    // Flushes queued sends, closes TLS and the stream gracefully. Idempotent.
    virtual void cancel() = 0;

    // Known once Ready; nothing on a connection that is not TLS.
    virtual std::optional<TlsMetadata> tlsMetadata() const = 0;
    // Where the connection was dialled (a service or an address), or where an accepted one came from.
    virtual net::Endpoint endpoint() const = 0;
    // The peer's address once connected.
    virtual std::optional<net::HostPort> remoteAddress() const = 0;
};

// A DNS-SD advertisement of a listener.
struct ServiceAdvert {
    QString name;
    QString type;
    dnssd::TxtRecord txt;

    bool operator==(const ServiceAdvert&) const = default;
};

enum class ListenerState { Ready, Waiting, Failed, Cancelled };

// A listener for TLS connections. Accepted connections arrive unstarted; cancelling the listener leaves
// them alone.
class LinkListener {
public:
    using StateHandler = std::function<void(ListenerState, std::optional<net::Error>)>;
    using ConnectionHandler = std::function<void(std::shared_ptr<LinkConnection>)>;
    // A registration of the advertised service was added (true) or withdrawn (false).
    using ServiceHandler = std::function<void(bool registered)>;

    virtual ~LinkListener() = default;

    virtual void setStateHandler(StateHandler handler) = 0;
    virtual void setConnectionHandler(ConnectionHandler handler) = 0;
    virtual void setServiceHandler(ServiceHandler handler) = 0;
    // Advertises (or, with nothing, withdraws) the service; may be called before start or once ready.
    virtual void setService(std::optional<ServiceAdvert> advert) = 0;
    virtual void start() = 0;
    virtual void cancel() = 0;
    // The bound port, once ready.
    virtual std::optional<std::uint16_t> port() const = 0;
};

enum class BrowserState { Ready, Waiting, Failed };

// Watches the services of one type in "local.".
class LinkBrowser {
public:
    using StateHandler = std::function<void(BrowserState, std::optional<net::Error>)>;
    using ResultsHandler = std::function<void(const std::vector<dnssd::BrowseResult>&)>;

    virtual ~LinkBrowser() = default;

    virtual void setStateHandler(StateHandler handler) = 0;
    virtual void setResultsHandler(ResultsHandler handler) = 0;
    virtual void start() = 0;
    virtual void cancel() = 0;
};

// Makes the network objects. A listener that cannot be bound is reported at once, as an error. Settings
// without a pre-shared key make plain TCP connections and listeners.
class LinkNetwork {
public:
    virtual ~LinkNetwork() = default;

    virtual std::shared_ptr<LinkConnection> makeConnection(const net::Endpoint& to,
                                                           const TlsSettings& tls) = 0;
    // `port` 0 takes any port.
    virtual std::variant<std::unique_ptr<LinkListener>, net::Error> makeListener(const TlsSettings& tls,
                                                                                 std::uint16_t port) = 0;
    virtual std::unique_ptr<LinkBrowser> makeBrowser(const QString& type, bool includeTxt) = 0;
};

} // namespace tavrin::link
