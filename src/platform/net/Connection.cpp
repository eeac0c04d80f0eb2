#include "platform/net/Connection.h"

#include "platform/dnssd/Backend.h"
#include "platform/dnssd/DnsError.h"
#include "platform/net/Network.h"
#include "platform/net/io/Addresses.h"
#include "platform/net/io/ConnectionCore.h"
#include "platform/net/io/Errors.h"
#include "platform/net/io/IoThread.h"
#include "platform/net/io/ReleaseLater.h"
#include "platform/runtime/MainThread.h"

#include <asio/post.hpp>

namespace tavrin::net {

template <class F> void Connection::onIo(F work) {
    asio::post(network_.io().context(), [core = core_, work = std::move(work)]() mutable { work(*core); });
}

Connection::Connection(Network& network, Endpoint endpoint, Parameters parameters)
    : Connection(network, std::move(endpoint), io::ConnectionCore::outgoing(network.io(), parameters),
                 Origin::Dialled) {}

Connection::Connection(Network& network, Endpoint endpoint, std::shared_ptr<io::ConnectionCore> core,
                       Origin origin)
    : network_(network), endpoint_(std::move(endpoint)), origin_(origin), core_(std::move(core)) {
    Q_ASSERT(onMainThread());
    if (origin_ == Origin::Accepted) {
        remoteEndpoint_ = endpoint_;
    }
    io::ConnectionCore::EventSink sink =
        lifetime_.guard([this](const io::ConnectionEvent& event) { onEvent(event); });
    onIo([sink](io::ConnectionCore& ioSide) { ioSide.setSink(sink); });
}

Connection::~Connection() {
    cancel();
}

void Connection::setStateHandler(StateHandler handler) {
    Q_ASSERT(onMainThread());
    stateHandler_ = std::move(handler);
}

void Connection::start() {
    Q_ASSERT(onMainThread());
    if (started_ || cancelled_) {
        return;
    }
    started_ = true;
    if (origin_ == Origin::Accepted) {
        onIo([](io::ConnectionCore& core) { core.startAccepted(); });
        return;
    }
    onIo([](io::ConnectionCore& core) { core.prepare(); });
    if (const HostPort* hostPort = endpoint_.hostPort()) {
        onIo([hostPort = *hostPort](io::ConnectionCore& core) { core.connect({hostPort}); });
        return;
    }
    resolveAndConnect();
}

void Connection::resolveAndConnect() {
    dnssd::Backend* discovery = network_.discovery();
    if (discovery == nullptr) {
        onIo([](io::ConnectionCore& core) {
            core.unreachable(dnssd::dnsError(dnssd::DnsError::ServiceNotRunning));
        });
        return;
    }
    const ServiceEndpoint service = *endpoint_.service();
    resolve_ = discovery->resolve(
        service.service, lifetime_.guard([this, service](std::optional<dnssd::ResolvedService> found,
                                                         std::optional<Error> error) {
            io::releaseLater(std::move(resolve_));
            if (!found) {
                const Error reason = error.value_or(dnssd::dnsError(dnssd::DnsError::NoSuchRecord));
                onIo([reason](io::ConnectionCore& core) { core.unreachable(reason); });
                return;
            }
            std::vector<HostPort> candidates;
            for (const QHostAddress& address : found->addresses) {
                if (auto candidate = io::hostPortFrom(address, found->port, service.interfaceName)) {
                    candidates.push_back(*candidate);
                }
            }
            onIo(
                [candidates = std::move(candidates)](io::ConnectionCore& core) { core.connect(candidates); });
        }));
}

void Connection::send(QByteArray data, SendCompletion completion) {
    Q_ASSERT(onMainThread());
    SendCompletion guarded = completion ? SendCompletion(lifetime_.guard(std::move(completion))) : nullptr;
    if (cancelled_) {
        if (guarded) {
            postToMain([guarded] { guarded(io::cancelledError()); });
        }
        return;
    }
    onIo([data = std::move(data), guarded = std::move(guarded)](io::ConnectionCore& core) mutable {
        core.send(std::move(data), std::move(guarded));
    });
}

void Connection::receive(std::size_t count, ReceiveCompletion completion) {
    Q_ASSERT(onMainThread());
    Q_ASSERT(completion);
    ReceiveCompletion guarded = lifetime_.guard(std::move(completion));
    if (cancelled_) {
        postToMain([guarded] { guarded({}, false, io::cancelledError()); });
        return;
    }
    onIo([count, guarded = std::move(guarded)](io::ConnectionCore& core) mutable {
        core.receive(count, std::move(guarded));
    });
}

void Connection::cancel() {
    Q_ASSERT(onMainThread());
    if (cancelled_) {
        return;
    }
    cancelled_ = true;
    io::releaseLater(std::move(resolve_));
    onIo([](io::ConnectionCore& core) { core.cancel(); });
}

void Connection::onEvent(const io::ConnectionEvent& event) {
    if (cancelled_ && event.state != State::Cancelled) {
        return;
    }
    if (event.state == State::Ready) {
        tlsMetadata_ = event.tls;
        if (event.remote) {
            remoteEndpoint_ = Endpoint(*event.remote);
        }
    }
    if (stateHandler_) {
        // A copy, so the handler may replace itself.
        const StateHandler handler = stateHandler_;
        handler(event.state, event.error);
    }
}

} // namespace tavrin::net
