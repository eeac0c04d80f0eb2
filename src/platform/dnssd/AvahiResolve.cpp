/*
 * Asks for one service over IPv4 and IPv6 at once and reports a single result. start() opens a
 * resolver per lookup, onResolve() files each answer, and answered() decides whether to finish,
 * wait a little for the other IP version, or go on. Losing the client clears the answers, and the
 * next one starts both lookups again. Results and errors go out through finish(), where finished_
 * lets the handler be posted only once.
 */
#include "platform/dnssd/AvahiResolve.h"

#include "platform/dnssd/AvahiConvert.h"
#include "platform/dnssd/DnsError.h"
#include "platform/runtime/MainThread.h"

namespace tavrin::dnssd {

// Each lookup points back to this object and is itself handed to Avahi as callback data, so the
// object has to stay where it was made.
AvahiResolve::AvahiResolve(AvahiConnection& connection, const AvahiOptions& options,
                           const ServiceName& service, Handler handler)
    : connection_(connection), options_(options), service_(service),
      handler_(std::move(handler)), lookups_{Lookup{this, AVAHI_PROTO_INET, nullptr, false, {}},
                                             Lookup{this, AVAHI_PROTO_INET6, nullptr, false, {}}},
      otherAddressWait_(connection.api()) {
    connection_.addObserver(*this);
    avahiStateChanged();
}

AvahiResolve::~AvahiResolve() {
    connection_.removeObserver(*this);
    stopLookups();
}

void AvahiResolve::avahiStateChanged() {
    if (finished_) {
        return;
    }
    AvahiClient* client = connection_.client();
    // One resolver is enough to count as started; a change between two answering states must not
    // start a second pair.
    const bool started = lookups_[0].resolver != nullptr || lookups_[1].resolver != nullptr;
    if (client != nullptr && !started) {
        start(*client);
    } else if (client == nullptr) {
        // Answers from a daemon that went away count for nothing; the next one is asked from the start.
        stopLookups();
        otherAddressWait_.cancel();
        for (auto& lookup : lookups_) {
            lookup.answered = false;
            lookup.addresses.clear();
        }
    }
}

void AvahiResolve::start(AvahiClient& client) {
    // Each IP version is asked over multicast DNS of that version: a daemon need not publish its IPv4
    // address over IPv6, nor the other way round.
    for (auto& lookup : lookups_) {
        // The first family chooses the protocol to ask over, the second the kind of address
        // wanted.
        lookup.resolver = avahi_service_resolver_new(
            &client, AVAHI_IF_UNSPEC, lookup.family, service_.name.toUtf8().constData(),
            service_.type.toUtf8().constData(), service_.domain.toUtf8().constData(), lookup.family,
            AvahiLookupFlags(0), &AvahiResolve::onResolve, &lookup);
        if (lookup.resolver == nullptr) {
            const int error = avahi_client_errno(&client);
            // A resolver already made for the other version stays until the connection's
            // notification stops it.
            if (connection_.startOverAfter(error)) {
                return; // asked again of the new client
            }
            // Such as an IP version the daemon does not use; the other may still answer.
            lastError_ = avahi::error(error);
            lookup.answered = true;
        }
    }
    // Both are answered here only if neither resolver could be made; with one open, its answer
    // decides.
    if (lookups_[0].answered && lookups_[1].answered) {
        finish(std::nullopt, lastError_);
    }
}

void AvahiResolve::stopLookups() {
    for (auto& lookup : lookups_) {
        if (lookup.resolver != nullptr) {
            avahi_service_resolver_free(lookup.resolver);
            lookup.resolver = nullptr;
        }
    }
}

void AvahiResolve::onResolve(AvahiServiceResolver* resolver, AvahiIfIndex interface, AvahiProtocol,
                             AvahiResolverEvent event, const char*, const char*, const char*,
                             const char* hostName, const AvahiAddress* address, std::uint16_t port,
                             AvahiStringList* txt, AvahiLookupResultFlags, void* lookupData) {
    auto& lookup = *static_cast<Lookup*>(lookupData);
    auto& owner = *lookup.owner;
    if (resolver != lookup.resolver || lookup.answered) {
        return;
    }
    if (event == AVAHI_RESOLVER_FOUND && address != nullptr) {
        lookup.addresses.push_back(avahi::hostAddress(*address, interface));
        // The later answer overwrites these three, while addresses are kept per lookup.
        owner.resolved_.hostName = QString::fromUtf8(hostName);
        owner.resolved_.port = port;
        owner.resolved_.txt = avahi::txtRecord(txt);
    } else {
        owner.lastError_ = avahi::error(avahi_client_errno(avahi_service_resolver_get_client(resolver)));
    }
    owner.answered(lookup);
}

void AvahiResolve::answered(Lookup& lookup) {
    lookup.answered = true;
    avahi_service_resolver_free(lookup.resolver);
    lookup.resolver = nullptr;

    // IPv4 answering first starts the wait: if IPv6 follows in time the result has both addresses,
    // else the timer finishes with IPv4 alone. If IPv6 had failed before, the IPv4 answer finishes
    // at once. With no address so far and one lookup open, nothing is armed; the open lookup or
    // timedOut() ends it.
    const bool allAnswered = lookups_[0].answered && lookups_[1].answered;
    const bool anyAddress = !lookups_[0].addresses.empty() || !lookups_[1].addresses.empty();
    if (allAnswered && anyAddress) {
        finishWithAddresses();
    } else if (allAnswered) {
        finish(std::nullopt, lastError_.value_or(dnsError(DnsError::NoSuchRecord)));
    } else if (anyAddress && !otherAddressWait_.isScheduled()) {
        otherAddressWait_.after(options_.otherAddressWait, [this] { finishWithAddresses(); });
    }
}

void AvahiResolve::timedOut() {
    if (finished_) {
        return;
    }
    // An address found while waiting for the other version is still a result, not a timeout.
    if (!lookups_[0].addresses.empty() || !lookups_[1].addresses.empty()) {
        finishWithAddresses();
        return;
    }
    const bool daemonAnswers = connection_.client() != nullptr;
    finish(std::nullopt, dnsError(daemonAnswers ? DnsError::Timeout : DnsError::ServiceNotRunning));
}

void AvahiResolve::finishWithAddresses() {
    auto service = resolved_;
    // lookups_[0] is the IPv4 one, which puts its addresses first.
    for (const auto& lookup : lookups_) {
        service.addresses.insert(service.addresses.end(), lookup.addresses.begin(), lookup.addresses.end());
    }
    finish(std::move(service), std::nullopt);
}

void AvahiResolve::finish(std::optional<ResolvedService> service, std::optional<net::Error> error) {
    if (finished_) {
        return;
    }
    finished_ = true;
    stopLookups();
    otherAddressWait_.cancel();
    postToMain([handler = handler_, service = std::move(service), error] { handler(service, error); });
}

} // namespace tavrin::dnssd
