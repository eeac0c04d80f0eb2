#pragma once

#include "platform/dnssd/AvahiThread.h"

#include <algorithm>
#include <avahi-client/client.h>
#include <functional>
#include <vector>

namespace tavrin::dnssd {

// The one Avahi client of a backend, on the Avahi thread, shared by the objects the backend hands out so
// that it lives as long as any of them. It waits for a daemon that is not running yet, and when the D-Bus
// connection is lost or cannot be made it starts over after `reconnectInterval`.
//
// Made and destroyed on the main thread; everything else (observers, client()) on the Avahi thread, where
// post() sends work. Observers hear of every change and then read client() and publishing(); before a
// client is freed they have been told, so they can free what they made with it first.
class AvahiConnection {
public:
    class Observer {
    public:
        virtual void avahiStateChanged() = 0;

    protected:
        ~Observer() = default;
    };

    explicit AvahiConnection(double reconnectInterval);
    ~AvahiConnection();
    AvahiConnection(const AvahiConnection&) = delete;
    AvahiConnection& operator=(const AvahiConnection&) = delete;

    void post(std::function<void()> work) { thread_.post(std::move(work)); }
    const AvahiPoll* api() const { return thread_.api(); }

    // The client while the daemon answers, else null.
    AvahiClient* client() const;
    // True while the daemon's own host records are established, the only time services may be added.
    bool publishing() const;

    void addObserver(Observer& observer) { observers_.push_back(&observer); }
    void removeObserver(Observer& observer) { std::erase(observers_, &observer); }

    // A call on the client failed with `avahiError`. A D-Bus error means the daemon did not answer it in
    // time (it hung, or went away without a word): its answer may still come, on a connection where
    // nothing waits for it any more, and the client is no longer to be trusted. Then the client is
    // dropped at once (client() is null from now on; observers hear of it on a later turn, while it still
    // exists) and made anew, and true says the call is to be made again on the new client instead of
    // failing.
    bool startOverAfter(int avahiError);

private:
    static void onClientState(AvahiClient* client, AvahiClientState state, void* self);
    void connect();
    void stateChanged(AvahiClient* client, AvahiClientState state);
    void notify();
    void dropClient();
    void startOver();

    AvahiThread thread_;
    double reconnectInterval_;
    AvahiClient* client_ = nullptr;
    AvahiClientState state_ = AVAHI_CLIENT_CONNECTING;
    std::vector<Observer*> observers_;
    // Warn once per outage, not on every attempt.
    bool unreachableReported_ = false;
    // Since a daemon did not answer: a new client left waiting for the daemon to appear is made anew
    // after `reconnectInterval`, as the daemon may be there all along but have missed the first call.
    bool daemonUnanswering_ = false;
    bool startingOver_ = false;
    AvahiTimer reconnect_{thread_.api()};
    AvahiTimer dropLater_{thread_.api()};
    AvahiTimer startOverLater_{thread_.api()};
};

} // namespace tavrin::dnssd
