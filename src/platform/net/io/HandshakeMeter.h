#pragma once

#include "platform/net/HandshakeProgress.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace tavrin::net::io {

// What the handshake of an accepted connection has done so far: written on the I/O thread as bytes come
// and go, read from any thread.
class HandshakeMeter {
public:
    HandshakeMeter() : acceptedAt_(std::chrono::steady_clock::now()) {}
    HandshakeMeter(const HandshakeMeter&) = delete;
    HandshakeMeter& operator=(const HandshakeMeter&) = delete;

    // `bytes` came from the peer (or were waiting when the connection was accepted).
    void arrived(std::size_t bytes) {
        bytes_.fetch_add(bytes, std::memory_order_relaxed);
        lastArrival_.store(sinceAccepted().count(), std::memory_order_relaxed);
    }
    // The peer's first flight was whole: the answer to it is on its way.
    void answered() { answered_.store(true, std::memory_order_relaxed); }

    HandshakeProgress progress() const {
        const std::int64_t now = sinceAccepted().count();
        const std::int64_t last = lastArrival_.load(std::memory_order_relaxed);
        HandshakeProgress progress;
        progress.age = seconds(now);
        if (last >= 0) {
            progress.sinceLastArrival = seconds(now - last);
        }
        progress.answered = answered_.load(std::memory_order_relaxed);
        progress.bytesReceived = bytes_.load(std::memory_order_relaxed);
        return progress;
    }

private:
    std::chrono::nanoseconds sinceAccepted() const { return std::chrono::steady_clock::now() - acceptedAt_; }
    static double seconds(std::int64_t nanoseconds) { return static_cast<double>(nanoseconds) / 1e9; }

    const std::chrono::steady_clock::time_point acceptedAt_;
    std::atomic<std::int64_t> lastArrival_{-1}; // nanoseconds after acceptedAt_; -1 before any
    std::atomic<bool> answered_{false};
    std::atomic<std::uint64_t> bytes_{0};
};

} // namespace tavrin::net::io
