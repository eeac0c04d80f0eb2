#pragma once

#include "platform/dnssd/AvahiBackend.h"
#include "platform/dnssd/AvahiConnection.h"

#include <array>
#include <avahi-client/lookup.h>
#include <memory>

namespace tavrin::dnssd {

// Resolves one service instance for dialling: one Avahi resolver per IP version, so that the result can
// hold an address of each. IPv4 addresses come first. Lives on the Avahi thread; its handler is posted to
// the main thread, whose side keeps the time limit and calls timedOut().
class AvahiResolve final : private AvahiConnection::Observer {
public:
    using Handler = Resolve::Handler;

    AvahiResolve(AvahiConnection& connection, const AvahiOptions& options, const ServiceName& service,
                 Handler handler);
    ~AvahiResolve();
    void timedOut();
    AvahiResolve(const AvahiResolve&) = delete;
    AvahiResolve& operator=(const AvahiResolve&) = delete;

private:
    struct Lookup {
        AvahiResolve* owner = nullptr;
        AvahiProtocol family = AVAHI_PROTO_UNSPEC;
        AvahiServiceResolver* resolver = nullptr;
        bool answered = false;
        std::vector<QHostAddress> addresses;
    };

    static void onResolve(AvahiServiceResolver* resolver, AvahiIfIndex interface, AvahiProtocol protocol,
                          AvahiResolverEvent event, const char* name, const char* type, const char* domain,
                          const char* hostName, const AvahiAddress* address, std::uint16_t port,
                          AvahiStringList* txt, AvahiLookupResultFlags flags, void* lookup);

    void avahiStateChanged() override;
    void start(AvahiClient& client);
    void stopLookups();
    void answered(Lookup& lookup);
    void finishWithAddresses();
    void finish(std::optional<ResolvedService> service, std::optional<net::Error> error);

    AvahiConnection& connection_;
    AvahiOptions options_;
    ServiceName service_;
    Handler handler_;
    std::array<Lookup, 2> lookups_;
    ResolvedService resolved_;
    std::optional<net::Error> lastError_;
    AvahiTimer otherAddressWait_;
    bool finished_ = false;
};

} // namespace tavrin::dnssd
