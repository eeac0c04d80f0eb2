#pragma once

#include "platform/net/HandshakeProgress.h"

#include <asio/ip/address.hpp>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace tavrin::net::io {

// A connection that holds a place in a HandshakeQuota: what its handshake has done, and how to end it.
class HandshakeHolder {
public:
    virtual HandshakeProgress handshakeProgress() const = 0;
    // Ends the handshake at once, as failed; on the I/O thread.
    virtual void dropHandshake() = 0;

protected:
    ~HandshakeHolder() = default;
};

// One host is one address, whichever family a dual-stack socket reports it in.
asio::ip::address hostAddress(const asio::ip::address& address);

// How many accepted connections of one listener may be in their handshake, from one address and in all,
// so that a burst of connections costs descriptors and memory only up to the quota. At its bound a
// newcomer takes the place of a handshake that is not getting anywhere, chosen by progress
// (net::handshakeToDrop); when every held one moves, it gets none (and waits in a HandshakeLine, or is
// closed). Only the newcomer's address competes while that address is at its own bound.
//
// A ticket is held from the place until the handshake ends (or the connection goes); tickets may be
// dropped on any thread.
class HandshakeQuota : public std::enable_shared_from_this<HandshakeQuota> {
public:
    class Ticket {
    public:
        ~Ticket();
        Ticket(const Ticket&) = delete;
        Ticket& operator=(const Ticket&) = delete;

        // The connection the place is for, so it can be asked about its progress and made to give way.
        void hold(std::weak_ptr<HandshakeHolder> holder);

    private:
        friend class HandshakeQuota;
        Ticket(std::shared_ptr<HandshakeQuota> quota, std::uint64_t place)
            : quota_(std::move(quota)), place_(place) {}
        std::shared_ptr<HandshakeQuota> quota_;
        std::uint64_t place_;
    };

    struct Admission {
        std::unique_ptr<Ticket> ticket;           // none: the newcomer gives way
        std::shared_ptr<HandshakeHolder> dropped; // the handshake whose place it took: the caller drops it
    };

    HandshakeQuota(std::size_t perSource, std::size_t total) : perSource_(perSource), total_(total) {}

    // `newcomer`: what the connection to be placed has done (bytes already waiting, or none).
    Admission admit(const asio::ip::address& source, const HandshakeProgress& newcomer);
    // Places held by handshakes from `source`.
    std::size_t placesOf(const asio::ip::address& source);

private:
    struct Place {
        std::uint64_t id = 0;
        asio::ip::address source;
        std::weak_ptr<HandshakeHolder> holder;
    };

    std::unique_ptr<Ticket> take(const asio::ip::address& source);
    std::size_t countFrom(const asio::ip::address& source) const;
    void hold(std::uint64_t place, std::weak_ptr<HandshakeHolder> holder);
    void release(std::uint64_t place);

    const std::size_t perSource_;
    const std::size_t total_;
    std::mutex mutex_;
    std::vector<Place> places_; // oldest first
    std::uint64_t nextPlace_ = 1;
};

} // namespace tavrin::net::io
