/*
 * Keeps a live list of the local services of one type and posts it to the main thread when it
 * changes. avahiStateChanged() starts or stops browsing as the client comes and goes; onBrowse()
 * then feeds found() and lost(). When TXT records are wanted, sightings queue in unresolved_ until
 * one of at most kMaxResolvers places is free, and onResolve() adds the record. Changes to
 * instances_ go out through publishResults(), which drops repeats.
 */
#include "platform/dnssd/AvahiBrowser.h"

#include "platform/dnssd/AvahiConvert.h"
#include "platform/dnssd/DnsError.h"
#include "platform/runtime/MainThread.h"

namespace tavrin::dnssd {

AvahiBrowser::AvahiBrowser(AvahiConnection& connection, const QString& type, bool includeTxt,
                           StateHandler onState, ResultsHandler onResults)
    : connection_(connection), type_(type), includeTxt_(includeTxt), onState_(std::move(onState)),
      onResults_(std::move(onResults)) {
    connection_.addObserver(*this);
    // A client may exist already, and then no change would come to start the browse.
    avahiStateChanged();
}

AvahiBrowser::~AvahiBrowser() {
    connection_.removeObserver(*this);
    stop();
}

void AvahiBrowser::avahiStateChanged() {
    // A failure is final: a client that comes back does not restart the browse.
    if (failed_) {
        return;
    }
    AvahiClient* client = connection_.client();
    if (client != nullptr && browser_ == nullptr) {
        start(*client);
    } else if (client == nullptr) {
        stop();
        // stop() has emptied instances_, so this withdraws what was listed before Waiting is
        // reported.
        publishResults();
        report(State::Waiting, dnsError(DnsError::ServiceNotRunning));
    }
}

void AvahiBrowser::start(AvahiClient& client) {
    browser_ =
        avahi_service_browser_new(&client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, type_.toUtf8().constData(),
                                  "local", AvahiLookupFlags(0), &AvahiBrowser::onBrowse, this);
    if (browser_ == nullptr) {
        const int error = avahi_client_errno(&client);
        // When startOverAfter() takes the error, a new client follows and avahiStateChanged()
        // tries again; other errors go to fail().
        if (!connection_.startOverAfter(error)) {
            fail(error);
        }
        return;
    }
    report(State::Ready, std::nullopt);
}

void AvahiBrowser::stop() {
    // The map holds bare pointers, so each resolver has to be freed before the map is cleared.
    for (auto& [key, resolver] : resolvers_) {
        avahi_service_resolver_free(resolver);
    }
    resolvers_.clear();
    unresolved_.clear();
    instances_.clear();
    if (browser_ != nullptr) {
        avahi_service_browser_free(browser_);
        browser_ = nullptr;
    }
}

void AvahiBrowser::onBrowse(AvahiServiceBrowser* browser, AvahiIfIndex interface, AvahiProtocol protocol,
                            AvahiBrowserEvent event, const char* name, const char*, const char*,
                            AvahiLookupResultFlags, void* self) {
    auto& owner = *static_cast<AvahiBrowser*>(self);
    // Drops events of a browser that stop() has already let go.
    if (browser != owner.browser_) {
        return;
    }
    switch (event) {
    case AVAHI_BROWSER_NEW:
        // Interface and protocol are part of the key, so one service seen over IPv4 and IPv6 on
        // one link makes two sightings, each added and removed by itself.
        owner.found({QString::fromUtf8(name), interface, protocol});
        break;
    case AVAHI_BROWSER_REMOVE:
        owner.lost({QString::fromUtf8(name), interface, protocol});
        break;
    case AVAHI_BROWSER_FAILURE:
        owner.fail(avahi_client_errno(avahi_service_browser_get_client(browser)));
        break;
    case AVAHI_BROWSER_CACHE_EXHAUSTED:
    case AVAHI_BROWSER_ALL_FOR_NOW:
        break;
    }
}

void AvahiBrowser::found(const InstanceKey& key) {
    instances_.add(key, avahi::interfaceName(key.interfaceIndex));
    // A sighting reported again must not get a second resolver or a second place in the queue.
    if (includeTxt_ && !resolvers_.contains(key) &&
        std::find(unresolved_.begin(), unresolved_.end(), key) == unresolved_.end()) {
        unresolved_.push_back(key);
        resolveWaitingSightings();
    }
    publishResults();
}

void AvahiBrowser::resolveWaitingSightings() {
    // Oldest first. A resolver stays open for its sighting, so with kMaxResolvers open the rest
    // wait until lost() or onResolve() frees a place.
    while (browser_ != nullptr && !unresolved_.empty() && resolvers_.size() < kMaxResolvers) {
        const InstanceKey key = unresolved_.front();
        unresolved_.erase(unresolved_.begin());
        // Kept open: it reports again whenever the service's records change. Addresses are not needed here.
        auto* resolver = avahi_service_resolver_new(
            avahi_service_browser_get_client(browser_), key.interfaceIndex, key.protocol,
            key.name.toUtf8().constData(), type_.toUtf8().constData(), "local", AVAHI_PROTO_UNSPEC,
            AVAHI_LOOKUP_NO_ADDRESS, &AvahiBrowser::onResolve, this);
        // On an error that does not restart the client, the sighting has already left the queue:
        // it stays in instances_ without a record and the loop goes on.
        if (resolver != nullptr) {
            resolvers_.emplace(key, resolver);
        } else if (connection_.startOverAfter(avahi_client_errno(avahi_service_browser_get_client(browser_)))) {
            return; // the new client browses and resolves from the start
        }
    }
}

void AvahiBrowser::lost(const InstanceKey& key) {
    if (auto resolver = resolvers_.find(key); resolver != resolvers_.end()) {
        avahi_service_resolver_free(resolver->second);
        resolvers_.erase(resolver);
    }
    std::erase(unresolved_, key);
    instances_.remove(key);
    resolveWaitingSightings();
    publishResults();
}

void AvahiBrowser::onResolve(AvahiServiceResolver* resolver, AvahiIfIndex interface, AvahiProtocol protocol,
                             AvahiResolverEvent event, const char* name, const char*, const char*,
                             const char*, const AvahiAddress*, std::uint16_t, AvahiStringList* txt,
                             AvahiLookupResultFlags, void* self) {
    auto& owner = *static_cast<AvahiBrowser*>(self);
    const InstanceKey key{QString::fromUtf8(name), interface, protocol};
    const auto known = owner.resolvers_.find(key);
    // A result for a lost sighting, or from a resolver since replaced, is ignored.
    if (known == owner.resolvers_.end() || known->second != resolver) {
        return;
    }
    if (event == AVAHI_RESOLVER_FOUND) {
        owner.instances_.setTxt(key, avahi::txtRecord(txt));
        owner.publishResults();
    } else {
        // The sighting stays, without a record of its own, until the browser reports it gone.
        avahi_service_resolver_free(resolver);
        owner.resolvers_.erase(known);
        owner.resolveWaitingSightings();
    }
}

void AvahiBrowser::fail(int avahiError) {
    const auto error = avahi::error(avahiError);
    // A daemon that went away is waited for; the connection reports when it is back.
    const bool resumes = error == dnsError(DnsError::ServiceNotRunning);
    // ServiceNotRunning leaves failed_ false, and stop() below clears browser_, so the next client
    // starts a new browse.
    failed_ = !resumes;
    stop();
    publishResults();
    report(resumes ? State::Waiting : State::Failed, error);
}

void AvahiBrowser::report(State state, std::optional<net::Error> error) {
    const auto next = std::pair(state, error);
    if (reportedState_ == next) {
        return;
    }
    reportedState_ = next;
    postToMain([handler = onState_, state, error] { handler(state, error); });
}

void AvahiBrowser::publishResults() {
    auto results = instances_.results(type_, includeTxt_);
    if (results == reportedResults_) {
        return;
    }
    // Keeps a copy to compare with next time before `results` is moved into the job.
    reportedResults_ = results;
    postToMain([handler = onResults_, results = std::move(results)] { handler(results); });
}

} // namespace tavrin::dnssd
