#pragma once

#include "platform/dnssd/AvahiConnection.h"
#include "platform/dnssd/Backend.h"
#include "platform/dnssd/InstanceSet.h"

#include <avahi-client/lookup.h>
#include <map>
#include <memory>
#include <optional>

namespace tavrin::dnssd {

// Browses one service type in "local." through an Avahi service browser; with TXT, every sighting (one per
// interface and IP protocol) is kept resolved for its TXT record, which also brings TXT updates, up to
// kMaxResolvers of them (a crowded network costs the daemon and us a bounded amount; sightings beyond
// wait for a place). Lives on the Avahi thread; its handlers are posted to the main thread.
class AvahiBrowser final : private AvahiConnection::Observer {
public:
    using StateHandler = Browser::StateHandler;
    using ResultsHandler = Browser::ResultsHandler;
    using State = Browser::State;
    static constexpr std::size_t kMaxResolvers = 32;

    AvahiBrowser(AvahiConnection& connection, const QString& type, bool includeTxt, StateHandler onState,
                 ResultsHandler onResults);
    ~AvahiBrowser();
    AvahiBrowser(const AvahiBrowser&) = delete;
    AvahiBrowser& operator=(const AvahiBrowser&) = delete;

private:
    static void onBrowse(AvahiServiceBrowser* browser, AvahiIfIndex interface, AvahiProtocol protocol,
                         AvahiBrowserEvent event, const char* name, const char* type, const char* domain,
                         AvahiLookupResultFlags flags, void* self);
    static void onResolve(AvahiServiceResolver* resolver, AvahiIfIndex interface, AvahiProtocol protocol,
                          AvahiResolverEvent event, const char* name, const char* type, const char* domain,
                          const char* hostName, const AvahiAddress* address, std::uint16_t port,
                          AvahiStringList* txt, AvahiLookupResultFlags flags, void* self);

    void avahiStateChanged() override;
    void start(AvahiClient& client);
    void stop();
    void found(const InstanceKey& key);
    void resolveWaitingSightings();
    void lost(const InstanceKey& key);
    void fail(int avahiError);
    void report(State state, std::optional<net::Error> error);
    void publishResults();

    AvahiConnection& connection_;
    QString type_;
    bool includeTxt_;
    StateHandler onState_;
    ResultsHandler onResults_;
    AvahiServiceBrowser* browser_ = nullptr;
    std::map<InstanceKey, AvahiServiceResolver*> resolvers_;
    // Sightings without a resolver yet, oldest first.
    std::vector<InstanceKey> unresolved_;
    InstanceSet instances_;
    std::vector<BrowseResult> reportedResults_;
    std::optional<std::pair<State, std::optional<net::Error>>> reportedState_;
    bool failed_ = false;
};

} // namespace tavrin::dnssd
