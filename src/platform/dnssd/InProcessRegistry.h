#pragma once

#include "platform/dnssd/Backend.h"

#include <memory>

namespace tavrin::dnssd {

class InProcessDirectory;

// A DNS-SD backend whose services exist only inside this process, for tests. Registrations are seen by
// the browsers of the same registry on the interface "lo" and resolve to 127.0.0.1 and ::1. A resolve of
// a name that is not registered fails at once with DnsError::NoSuchRecord; a second registration of a
// name and type fails with DnsError::NameConflict.
//
// The objects it hands out may outlive it; they keep working against the same set of services.
// It is always running unless a test says otherwise with setAvailability (which only the availability
// watches hear: registrations and browsers carry on).
class InProcessRegistry final : public Backend {
public:
    static constexpr const char* kInterfaceName = "lo";

    InProcessRegistry();
    ~InProcessRegistry() override;
    InProcessRegistry(const InProcessRegistry&) = delete;
    InProcessRegistry& operator=(const InProcessRegistry&) = delete;

    std::unique_ptr<AvailabilityWatch> watchAvailability(AvailabilityWatch::Handler handler) override;
    void setAvailability(Availability availability);

    std::unique_ptr<Registration> registerService(const ServiceName& service, std::uint16_t port,
                                                  const TxtRecord& txt,
                                                  Registration::Handler handler) override;
    std::unique_ptr<Browser> browse(const QString& type, bool includeTxt, Browser::StateHandler onState,
                                    Browser::ResultsHandler onResults) override;
    std::unique_ptr<Resolve> resolve(const ServiceName& service, Resolve::Handler handler) override;

private:
    std::shared_ptr<InProcessDirectory> directory_;
};

} // namespace tavrin::dnssd
