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
// interface and IP protocol) is kept resolved for its TXT record, which also brings TXT updates.
class AvahiBrowser final : public Browser, private AvahiConnection::Observer {
public:
    AvahiBrowser(std::shared_ptr<AvahiConnection> connection, const QString& type, bool includeTxt,
                 StateHandler onState, ResultsHandler onResults);
    ~AvahiBrowser() override;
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
    void found(const InstanceKey& key, const char* domain);
    void lost(const InstanceKey& key);
    void fail(int avahiError);
    void report(State state, std::optional<net::Error> error);
    void publishResults();

    std::shared_ptr<AvahiConnection> connection_;
    QString type_;
    bool includeTxt_;
    StateHandler onState_;
    ResultsHandler onResults_;
    AvahiServiceBrowser* browser_ = nullptr;
    std::map<InstanceKey, AvahiServiceResolver*> resolvers_;
    InstanceSet instances_;
    std::vector<BrowseResult> reportedResults_;
    std::optional<std::pair<State, std::optional<net::Error>>> reportedState_;
    bool failed_ = false;
    Lifetime lifetime_;
};

} // namespace tavrin::dnssd
