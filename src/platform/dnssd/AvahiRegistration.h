#pragma once

#include "platform/dnssd/AvahiConnection.h"
#include "platform/dnssd/Backend.h"

#include <avahi-client/publish.h>
#include <memory>

namespace tavrin::dnssd {

// A service published through an Avahi entry group. The group is made whenever the daemon can publish
// and dropped while it cannot, so a daemon that restarts gets the service again under the same name.
// Lives on the Avahi thread; its handler is posted to the main thread.
class AvahiRegistration final : private AvahiConnection::Observer {
public:
    using Handler = Registration::Handler;
    using Event = Registration::Event;

    AvahiRegistration(AvahiConnection& connection, const ServiceName& service, std::uint16_t port,
                      const TxtRecord& txt, Handler handler);
    ~AvahiRegistration();
    AvahiRegistration(const AvahiRegistration&) = delete;
    AvahiRegistration& operator=(const AvahiRegistration&) = delete;

    void updateTxt(const TxtRecord& txt);

private:
    static void onGroupState(AvahiEntryGroup* group, AvahiEntryGroupState state, void* self);
    void avahiStateChanged() override;
    void publish(AvahiClient& client);
    void groupStateChanged(AvahiEntryGroup* group, AvahiEntryGroupState state);
    void fail(int avahiError);
    void freeGroup();

    AvahiConnection& connection_;
    ServiceName service_;
    std::uint16_t port_;
    TxtRecord txt_;
    Handler handler_;
    AvahiEntryGroup* group_ = nullptr;
    bool established_ = false;
    bool failed_ = false;
};

} // namespace tavrin::dnssd
