#pragma once

#include "platform/dnssd/AvahiBackend.h"
#include "platform/dnssd/AvahiConnection.h"

#include <array>
#include <avahi-client/lookup.h>
#include <memory>

namespace tavrin::dnssd {

// Resolves one service instance for dialling: one Avahi resolver per IP version, so that the result can
// hold an address of each. IPv4 addresses come first.
class AvahiResolve final : public Resolve, private AvahiConnection::Observer {
public:
    AvahiResolve(std::shared_ptr<AvahiConnection> connection, Scheduler& scheduler,
                 const AvahiOptions& options, const ServiceName& service, Handler handler);
    ~AvahiResolve() override;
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
    void timedOut();
    void finishWithAddresses();
    void finish(std::optional<ResolvedService> service, std::optional<net::Error> error);

    std::shared_ptr<AvahiConnection> connection_;
    Scheduler& scheduler_;
    AvahiOptions options_;
    ServiceName service_;
    Handler handler_;
    std::array<Lookup, 2> lookups_;
    ResolvedService resolved_;
    std::optional<net::Error> lastError_;
    ScheduledWork timeout_;
    ScheduledWork otherAddressWait_;
    bool finished_ = false;
    Lifetime lifetime_;
};

} // namespace tavrin::dnssd
