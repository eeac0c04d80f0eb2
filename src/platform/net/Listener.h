#pragma once

#include "platform/dnssd/Service.h"
#include "platform/net/Connection.h"
#include "platform/net/Error.h"
#include "platform/net/Parameters.h"
#include "platform/runtime/Lifetime.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace tavrin::dnssd {
class Registration;
}

namespace tavrin::net {

class Network;
namespace io {
class ConnectionCore;
class ListenerCore;
} // namespace io

// Accepts TCP or TLS connections on one port, on IPv6 and IPv4 alike, and optionally advertises a DNS-SD
// service for it. Used on the main thread; callbacks as for Connection.
//
// States after start(): Ready (accepting), or Failed(error) when accepting or the service registration
// fails (a failed listener accepts nothing more). After cancel() the only state still delivered is
// Cancelled.
class Listener {
public:
    enum class State { Ready, Failed, Cancelled };
    enum class ServiceEvent { Registered, Removed };

    struct Service {
        dnssd::ServiceName name;
        dnssd::TxtRecord txt;
    };

    using StateHandler = std::function<void(State, std::optional<Error>)>;
    // Connections arrive unstarted; the handler owns them from then on.
    using NewConnectionHandler = std::function<void(std::unique_ptr<Connection>)>;
    using ServiceHandler = std::function<void(ServiceEvent)>;

    // Binds at once, so a port that is taken is reported here. Port 0 takes any free port.
    static std::variant<std::unique_ptr<Listener>, Error>
    create(Network& network, const Parameters& parameters, std::uint16_t port);
    // Cancels, as cancel() does.
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    std::uint16_t port() const { return port_; }

    void setStateHandler(StateHandler handler);
    void setNewConnectionHandler(NewConnectionHandler handler);
    // Registered and Removed as the advertised service comes and goes.
    void setServiceHandler(ServiceHandler handler);

    // Before start() or at any time after; a new name or type registers anew (the old record is
    // withdrawn), a new TXT record alone updates the registration. None withdraws it.
    void setService(std::optional<Service> service);

    void start();
    // Stops accepting and withdraws the service. Connections already handed over are not affected;
    // ones accepted but not yet handed over are closed.
    void cancel();

private:
    Listener(Network& network, std::shared_ptr<io::ListenerCore> core);

    void onState(State state, std::optional<Error> error);
    void onConnection(const std::weak_ptr<io::ConnectionCore>& unclaimed, const HostPort& remote);
    void onRegistration(bool established, std::optional<Error> error);
    void registerService();
    void withdrawService();
    void failWith(Error error);
    template <class F> void onIo(F work);

    Network& network_;
    std::shared_ptr<io::ListenerCore> core_;
    std::uint16_t port_ = 0;
    StateHandler stateHandler_;
    NewConnectionHandler newConnectionHandler_;
    ServiceHandler serviceHandler_;
    std::optional<Service> service_;
    std::unique_ptr<dnssd::Registration> registration_;
    bool registered_ = false;
    bool started_ = false;
    bool failed_ = false;
    bool cancelled_ = false;
    Lifetime lifetime_;
};

} // namespace tavrin::net
