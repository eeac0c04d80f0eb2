/*
 * Accepts connections and advertises a service from the main thread, while the listening socket
 * belongs to a core that, once bound, is driven by work posted to the I/O thread. State changes
 * and accepted connections come back through two sinks to onState() and onConnection(), which
 * check the cancelled and failed flags before calling the owner's handlers. The service
 * registration runs alongside and needs a started listener. If it fails, the whole listener fails.
 */
#include "platform/net/Listener.h"

#include "platform/dnssd/Backend.h"
#include "platform/dnssd/DnsError.h"
#include "platform/net/Network.h"
#include "platform/net/io/IoThread.h"
#include "platform/net/io/ListenerCore.h"
#include "platform/net/io/ReleaseLater.h"
#include "platform/runtime/MainThread.h"

#include <asio/post.hpp>

namespace tavrin::net {

// The posted work holds its own reference to the core, so the cancel posted by the destructor
// still finds it alive after the Listener is gone.
template <class F> void Listener::onIo(F work) {
    asio::post(network_.io().context(), [core = core_, work = std::move(work)]() mutable { work(*core); });
}

std::variant<std::unique_ptr<Listener>, Error>
Listener::create(Network& network, const Parameters& parameters, std::uint16_t port) {
    Q_ASSERT(onMainThread());
    auto bound = io::ListenerCore::bind(network.io(), parameters, port);
    if (const auto* error = std::get_if<Error>(&bound)) {
        return *error;
    }
    return std::unique_ptr<Listener>(
        new Listener(network, std::get<std::shared_ptr<io::ListenerCore>>(std::move(bound))));
}

Listener::Listener(Network& network, std::shared_ptr<io::ListenerCore> core)
    : network_(network), core_(std::move(core)), port_(core_->port()) {
    io::ListenerCore::StateSink state =
        lifetime_.guard([this](State s, std::optional<Error> error) { onState(s, error); });
    io::ListenerCore::ConnectionSink connection =
        lifetime_.guard([this](const std::weak_ptr<io::ConnectionCore>& accepted, const HostPort& remote) {
            onConnection(accepted, remote);
        });
    // Posted from the constructor, ahead of anything start() can post, so the core has its sinks
    // before it begins accepting.
    onIo([state, connection](io::ListenerCore& listener) { listener.setSinks(state, connection); });
}

Listener::~Listener() {
    cancel();
}

void Listener::setStateHandler(StateHandler handler) {
    Q_ASSERT(onMainThread());
    stateHandler_ = std::move(handler);
}

void Listener::setNewConnectionHandler(NewConnectionHandler handler) {
    Q_ASSERT(onMainThread());
    newConnectionHandler_ = std::move(handler);
}

void Listener::setServiceHandler(ServiceHandler handler) {
    Q_ASSERT(onMainThread());
    serviceHandler_ = std::move(handler);
}

void Listener::start() {
    Q_ASSERT(onMainThread());
    if (started_ || cancelled_) {
        return;
    }
    // Set before registerService(), which does nothing on a listener that has not started.
    started_ = true;
    onIo([](io::ListenerCore& core) { core.start(); });
    registerService();
}

void Listener::cancel() {
    Q_ASSERT(onMainThread());
    if (cancelled_) {
        return;
    }
    cancelled_ = true;
    withdrawService();
    onIo([](io::ListenerCore& core) { core.cancel(); });
}

void Listener::setService(std::optional<Service> service) {
    Q_ASSERT(onMainThread());
    // Compared before service_ is overwritten. Without a live registration, as before start(),
    // even an unchanged name takes the full path below.
    const bool sameName = service_ && service && service_->name == service->name;
    service_ = std::move(service);
    if (sameName && registration_) {
        registration_->updateTxt(service_->txt);
        return;
    }
    registerService();
}

void Listener::registerService() {
    // The old registration goes first, so setting no service ends here with the withdrawal done.
    withdrawService();
    if (!service_ || !started_ || failed_ || cancelled_) {
        return;
    }
    dnssd::Backend* discovery = network_.discovery();
    if (discovery == nullptr) {
        failWith(dnssd::dnsError(dnssd::DnsError::ServiceNotRunning));
        return;
    }
    // port_ was read back from the bound core, so a listener created with port 0 advertises the
    // port it really got.
    registration_ = discovery->registerService(
        service_->name, port_, service_->txt,
        lifetime_.guard([this](dnssd::Registration::Event event, std::optional<Error> error) {
            onRegistration(event == dnssd::Registration::Event::Established, error);
        }));
}

void Listener::withdrawService() {
    // Possibly from inside the registration's own callback.
    io::releaseLater(std::move(registration_));
    // Removed is reported only after a Registered, and once for each. It is posted so that the
    // handler does not run inside the setService() or cancel() call that caused it.
    if (registered_) {
        registered_ = false;
        postToMain(lifetime_.guard([this] {
            if (serviceHandler_) {
                serviceHandler_(ServiceEvent::Removed);
            }
        }));
    }
}

void Listener::onRegistration(bool established, std::optional<Error> error) {
    if (!established) {
        failWith(error.value_or(dnssd::dnsError(dnssd::DnsError::Unknown)));
        return;
    }
    registered_ = true;
    if (serviceHandler_) {
        // Runs a copy, because the handler may replace itself through setServiceHandler() while it
        // is running.
        const ServiceHandler handler = serviceHandler_;
        handler(ServiceEvent::Registered);
    }
}

// Failed arrives through a posted onState(), so start() and setService() return before the owner
// hears of it, and failed_ is still false until then.
void Listener::failWith(Error error) {
    onIo([](io::ListenerCore& core) { core.close(); });
    postToMain(lifetime_.guard([this, error] { onState(State::Failed, error); }));
}

void Listener::onState(State state, std::optional<Error> error) {
    if (cancelled_ && state != State::Cancelled) {
        return;
    }
    // Accepting and registration can both fail; only the first failure is reported. The service is
    // withdrawn with it, so a port that no longer accepts is not advertised.
    if (state == State::Failed) {
        if (failed_) {
            return;
        }
        failed_ = true;
        withdrawService();
    }
    if (stateHandler_) {
        const StateHandler handler = stateHandler_;
        handler(state, error);
    }
}

void Listener::onConnection(const std::weak_ptr<io::ConnectionCore>& unclaimed, const HostPort& remote) {
    // The sink passes a weak reference, so a connection that was dropped before this call is
    // skipped.
    std::shared_ptr<io::ConnectionCore> core = unclaimed.lock();
    if (!core) {
        return;
    }
    // Posted before the core is moved into the Connection below, and also for connections that
    // turn out to be unwanted.
    onIo([core](io::ListenerCore& listener) { listener.claimed(core); });
    std::unique_ptr<Connection> connection(
        new Connection(network_, Endpoint(remote), std::move(core), Connection::Origin::Accepted));
    // Unwanted connections close as they go out of scope.
    if (cancelled_ || failed_ || !newConnectionHandler_) {
        return;
    }
    const NewConnectionHandler handler = newConnectionHandler_;
    handler(std::move(connection));
}

} // namespace tavrin::net
