#pragma once

#include "platform/dnssd/AvahiConnection.h"
#include "platform/dnssd/Backend.h"

#include <avahi-client/publish.h>
#include <memory>

namespace tavrin::dnssd {

// A service published through an Avahi entry group. The group is made whenever the daemon can publish
// and dropped while it cannot, so a daemon that restarts gets the service again under the same name.
class AvahiRegistration final : public Registration, private AvahiConnection::Observer {
public:
    AvahiRegistration(std::shared_ptr<AvahiConnection> connection, const ServiceName& service,
                      std::uint16_t port, const TxtRecord& txt, Handler handler);
    ~AvahiRegistration() override;
    AvahiRegistration(const AvahiRegistration&) = delete;
    AvahiRegistration& operator=(const AvahiRegistration&) = delete;

    void updateTxt(const TxtRecord& txt) override;

private:
    static void onGroupState(AvahiEntryGroup* group, AvahiEntryGroupState state, void* self);
    void avahiStateChanged() override;
    void publish(AvahiClient& client);
    void groupStateChanged(AvahiEntryGroup* group, AvahiEntryGroupState state);
    void fail(int avahiError);
    void freeGroup();

    std::shared_ptr<AvahiConnection> connection_;
    ServiceName service_;
    std::uint16_t port_;
    TxtRecord txt_;
    Handler handler_;
    AvahiEntryGroup* group_ = nullptr;
    bool established_ = false;
    bool failed_ = false;
    Lifetime lifetime_;
};

} // namespace tavrin::dnssd
