#pragma once

#include "platform/net/DeliveryStats.h"

#include <memory>

namespace tavrin::dnssd {
class Backend;
}

namespace tavrin::net {

class Connection;
class Listener;
namespace io {
class IoThread;
}

// Owns the one I/O thread on which every socket and TLS object of this layer lives. Make it on the main
// thread and destroy it there, after every connection and listener made with it; connections still
// closing gracefully at that moment are closed at once.
class Network {
public:
    // `discovery` resolves service endpoints and registers listeners' services; without one, service
    // endpoints stay unresolved and listeners with a service fail.
    explicit Network(dnssd::Backend* discovery = nullptr);
    ~Network();
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    dnssd::Backend* discovery() const { return discovery_; }
    // How the bytes every connection of this network read came over from its I/O thread, so far.
    const DeliveryStats& deliveryStats() const { return deliveryStats_; }

private:
    friend class Connection;
    friend class Listener;
    io::IoThread& io() { return *io_; }

    dnssd::Backend* discovery_;
    std::unique_ptr<io::IoThread> io_;
    DeliveryStats deliveryStats_; // written by its connections, on the main thread
};

} // namespace tavrin::net
