#pragma once

#include <asio/ip/address.hpp>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>

namespace tavrin::net::io {

// How many accepted connections of one listener may be before the end of their handshake, from one
// address and in all. A connection beyond the quota is closed as it is accepted, before anything is
// allocated for it, so a burst of idle connections costs descriptors and memory only up to the quota.
//
// A ticket is held from the accept until the handshake ends (or the connection goes); tickets may be
// dropped on any thread.
class HandshakeQuota : public std::enable_shared_from_this<HandshakeQuota> {
public:
    class Ticket {
    public:
        ~Ticket();
        Ticket(const Ticket&) = delete;
        Ticket& operator=(const Ticket&) = delete;

    private:
        friend class HandshakeQuota;
        Ticket(std::shared_ptr<HandshakeQuota> quota, asio::ip::address source)
            : quota_(std::move(quota)), source_(std::move(source)) {}
        std::shared_ptr<HandshakeQuota> quota_;
        asio::ip::address source_;
    };

    HandshakeQuota(std::size_t perSource, std::size_t total) : perSource_(perSource), total_(total) {}

    // A ticket, or none when `source` or the listener is at its bound.
    std::unique_ptr<Ticket> admit(const asio::ip::address& source);

private:
    void release(const asio::ip::address& source);

    const std::size_t perSource_;
    const std::size_t total_;
    std::mutex mutex_;
    std::map<asio::ip::address, std::size_t> counts_;
    std::size_t held_ = 0;
};

} // namespace tavrin::net::io
