#pragma once

#include "platform/dnssd/Service.h"
#include "platform/net/Error.h"

#include <QHostAddress>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavrin::dnssd {

// Every callback below runs on the main thread, never inside the call that caused it, and never after
// the object it belongs to has been destroyed.

// A service registration. Destroying it withdraws the service.
//
// Order of events: at most one Established (the name is ours on the network), then possibly one Failed
// (for example a name collision, which is reported and never resolved by renaming). After Failed the
// registration does nothing more.
class Registration {
public:
    enum class Event { Established, Failed };
    using Handler = std::function<void(Event, std::optional<net::Error>)>;

    virtual ~Registration() = default;
    // Replaces the TXT record of the registered service.
    virtual void updateTxt(const TxtRecord& txt) = 0;
};

// Watches the services of one type in "local.". Destroying it stops browsing.
//
// Order of events: Ready once the browse is running (possibly with an empty set), a results call with
// the full current set after every change, Waiting(error) when the discovery service is unavailable for
// now (browsing resumes by itself), Failed(error) when it will not resume.
class Browser {
public:
    enum class State { Ready, Waiting, Failed };
    using StateHandler = std::function<void(State, std::optional<net::Error>)>;
    using ResultsHandler = std::function<void(const std::vector<BrowseResult>&)>;

    virtual ~Browser() = default;
};

// Where a resolved service can be reached. Addresses are tried in order.
struct ResolvedService {
    QString hostName;
    std::vector<QHostAddress> addresses;
    std::uint16_t port = 0;
    TxtRecord txt;
};

// One resolve of a service instance; destroying it abandons the resolve (the handler is not called).
class Resolve {
public:
    using Handler = std::function<void(std::optional<ResolvedService>, std::optional<net::Error>)>;
    virtual ~Resolve() = default;
};

// Whether the discovery service answers. Watching starts with one call of the handler with the current
// availability and then calls it on every change; destroying the watch stops it.
enum class Availability { Running, NotRunning };

class AvailabilityWatch {
public:
    using Handler = std::function<void(Availability)>;
    virtual ~AvailabilityWatch() = default;
};

// A DNS-SD implementation: Avahi for real use, or the in-process registry for tests.
class Backend {
public:
    virtual ~Backend() = default;

    // NotRunning while the discovery daemon (or the bus that reaches it) does not answer; browsers then
    // wait and registrations are withheld until it returns.
    virtual std::unique_ptr<AvailabilityWatch> watchAvailability(AvailabilityWatch::Handler handler) = 0;

    virtual std::unique_ptr<Registration> registerService(const ServiceName& service, std::uint16_t port,
                                                          const TxtRecord& txt, Registration::Handler handler) = 0;

    // `type` such as "_tavrin-cube._tcp"; the domain is "local.". With `includeTxt` false the results
    // carry empty TXT records.
    virtual std::unique_ptr<Browser> browse(const QString& type, bool includeTxt, Browser::StateHandler onState,
                                            Browser::ResultsHandler onResults) = 0;

    // Resolves an instance to addresses and a port. The handler runs exactly once, with a service or with
    // an error (DNS domain) when it cannot be found in time.
    virtual std::unique_ptr<Resolve> resolve(const ServiceName& service, Resolve::Handler handler) = 0;
};

} // namespace tavrin::dnssd
