#pragma once

#include "platform/dnssd/Backend.h"
#include "platform/runtime/Scheduler.h"

#include <memory>

namespace tavrin::dnssd {

class AvahiConnection;

struct AvahiOptions {
    // A resolve that has found no address by then fails with DnsError::Timeout (DnsError::ServiceNotRunning
    // while the daemon cannot be reached).
    double resolveTimeout = 5.0;
    // Once a resolve has an address of one IP version, how long it waits for one of the other.
    double otherAddressWait = 0.25;
    // How long to wait before trying again to reach the D-Bus system bus.
    double reconnectInterval = 2.0;
};

// DNS-SD through the Avahi daemon over the D-Bus system bus ($DBUS_SYSTEM_BUS_ADDRESS when set). The
// Avahi client runs on a thread of its own, so a daemon that is slow to answer never holds up the main
// thread; results are posted to the main thread. While the daemon cannot be reached, browsers report
// Waiting with DnsError::ServiceNotRunning and registrations wait; both carry on when it returns.
//
// `scheduler` must outlive the backend and every object it hands out; the objects may outlive the backend.
class AvahiBackend final : public Backend {
public:
    explicit AvahiBackend(Scheduler& scheduler, AvahiOptions options = {});
    ~AvahiBackend() override;
    AvahiBackend(const AvahiBackend&) = delete;
    AvahiBackend& operator=(const AvahiBackend&) = delete;

    std::unique_ptr<AvailabilityWatch> watchAvailability(AvailabilityWatch::Handler handler) override;
    std::unique_ptr<Registration> registerService(const ServiceName& service, std::uint16_t port,
                                                  const TxtRecord& txt,
                                                  Registration::Handler handler) override;
    std::unique_ptr<Browser> browse(const QString& type, bool includeTxt, Browser::StateHandler onState,
                                    Browser::ResultsHandler onResults) override;
    std::unique_ptr<Resolve> resolve(const ServiceName& service, Resolve::Handler handler) override;

private:
    Scheduler& scheduler_;
    AvahiOptions options_;
    std::shared_ptr<AvahiConnection> connection_;
};

} // namespace tavrin::dnssd
