/*
 * Keeps an Avahi client connected through daemon outages and passes state changes on to the
 * observers. connect() makes the client, stateChanged() records what Avahi reports, and notify()
 * hands it on. A client that failed or stopped answering is freed from a timer, once observers
 * have been told, and reconnect_ then leads back to connect(). client_ and state_ are the shared
 * record that client() and publishing() read.
 */
#include "platform/dnssd/AvahiConnection.h"

#include "platform/runtime/Log.h"

#include <avahi-common/error.h>

namespace tavrin::dnssd {

namespace {
const Logger& log() {
    static const Logger logger("local.tavrin-vask", "Discovery");
    return logger;
}
} // namespace

AvahiConnection::AvahiConnection(double reconnectInterval) : reconnectInterval_(reconnectInterval) {
    post([this] { connect(); });
}

AvahiConnection::~AvahiConnection() {
    // What the objects still had queued (their own ends among it) runs before the client goes.
    thread_.stop();
    reconnect_.cancel();
    dropLater_.cancel();
    startOverLater_.cancel();
    if (client_ != nullptr) {
        avahi_client_free(client_);
    }
}

AvahiClient* AvahiConnection::client() const {
    // Looking things up works while the daemon still settles its host name; only adding services
    // has to wait for publishing().
    const bool answers = state_ == AVAHI_CLIENT_S_RUNNING || state_ == AVAHI_CLIENT_S_REGISTERING ||
                         state_ == AVAHI_CLIENT_S_COLLISION;
    return answers ? client_ : nullptr;
}

bool AvahiConnection::publishing() const {
    return client_ != nullptr && state_ == AVAHI_CLIENT_S_RUNNING;
}

void AvahiConnection::onClientState(AvahiClient* client, AvahiClientState state, void* self) {
    static_cast<AvahiConnection*>(self)->stateChanged(client, state);
}

void AvahiConnection::connect() {
    int error = 0;
    // The first state change is reported from inside avahi_client_new, before it returns.
    AvahiClient* client =
        avahi_client_new(api(), AVAHI_CLIENT_NO_FAIL, &AvahiConnection::onClientState, this, &error);
    if (client == nullptr) {
        if (!unreachableReported_) {
            unreachableReported_ = true;
            log().warning("Cannot reach the discovery daemon: {}", avahi_strerror(error));
        }
        client_ = nullptr;
        state_ = AVAHI_CLIENT_FAILURE;
        notify();
        reconnect_.after(reconnectInterval_, [this] { connect(); });
        return;
    }
    // state_ was already set from inside avahi_client_new. The check is made again when the timer
    // fires, as the daemon may have appeared meanwhile; if not, connect() arms the next try. No
    // observer is told, since client() has been null while connecting.
    if (daemonUnanswering_ && state_ == AVAHI_CLIENT_CONNECTING) {
        reconnect_.after(reconnectInterval_, [this] {
            if (state_ == AVAHI_CLIENT_CONNECTING && client_ != nullptr) {
                avahi_client_free(client_);
                client_ = nullptr;
                connect();
            }
        });
    }
}

void AvahiConnection::stateChanged(AvahiClient* client, AvahiClientState state) {
    // Set here and not in connect(), because observers told during avahi_client_new already read
    // client().
    client_ = client;
    state_ = state;
    unreachableReported_ = false;
    if (state == AVAHI_CLIENT_S_RUNNING) {
        daemonUnanswering_ = false;
    }
    if (state == AVAHI_CLIENT_FAILURE) {
        log().warning("Lost the discovery daemon: {}", avahi_strerror(avahi_client_errno(client)));
        // Observers free their objects while the client still exists; the client itself is freed outside
        // its own callback.
        notify();
        dropLater_.after(0, [this] { dropClient(); });
        return;
    }
    notify();
}

void AvahiConnection::notify() {
    // A copy, since observers may come or go during the calls; the search skips one removed
    // meanwhile, whose pointer may dangle.
    const auto observers = observers_;
    for (auto* observer : observers) {
        if (std::find(observers_.begin(), observers_.end(), observer) != observers_.end()) {
            observer->avahiStateChanged();
        }
    }
}

bool AvahiConnection::startOverAfter(int avahiError) {
    if (avahiError != AVAHI_ERR_DBUS_ERROR && avahiError != AVAHI_ERR_TIMEOUT) {
        return false;
    }
    // A new client is already on its way: two calls failing in one turn arm a single restart, and
    // both callers are told to wait.
    if (client_ == nullptr || startingOver_) {
        return true;
    }
    startingOver_ = true;
    log().warning("The discovery daemon did not answer in time; connecting to it again");
    // No more calls on this client, whose connection may still bring the late answer.
    state_ = AVAHI_CLIENT_FAILURE;
    startOverLater_.after(0, [this] { startOver(); });
    return true;
}

void AvahiConnection::startOver() {
    startingOver_ = false;
    notify();
    if (client_ != nullptr) {
        avahi_client_free(client_);
        client_ = nullptr;
    }
    daemonUnanswering_ = true;
    reconnect_.after(reconnectInterval_, [this] { connect(); });
}

void AvahiConnection::dropClient() {
    // startOver() may have freed the client first when both timers were armed. In the other order
    // it finds client_ null and rearms reconnect_, replacing the wait begun here.
    if (client_ != nullptr && state_ == AVAHI_CLIENT_FAILURE) {
        avahi_client_free(client_);
        client_ = nullptr;
        reconnect_.after(reconnectInterval_, [this] { connect(); });
    }
}

} // namespace tavrin::dnssd
