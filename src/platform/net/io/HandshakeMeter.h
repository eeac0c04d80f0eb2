#pragma once

#include "platform/net/HandshakeProgress.h"

#include <algorithm>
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
        lastArrival_.store(sinceAccepted(), std::memory_order_relaxed);
    }
    // The handshake begins to read what the peer sends: from now on the peer keeps it waiting.
    void started() {
        std::int64_t none = kNever;
        startedAt_.compare_exchange_strong(none, sinceAccepted(), std::memory_order_relaxed);
    }
    // The peer's first flight was whole: the answer to it is on its way.
    void answered() {
        std::int64_t none = kNever;
        answeredAt_.compare_exchange_strong(none, sinceAccepted(), std::memory_order_relaxed);
    }

    HandshakeProgress progress() const {
        const std::int64_t now = sinceAccepted();
        const std::int64_t started = startedAt_.load(std::memory_order_relaxed);
        const std::int64_t answered = answeredAt_.load(std::memory_order_relaxed);
        HandshakeProgress progress;
        progress.age = seconds(now);
        if (started != kNever) {
            const std::int64_t waitingSince =
                std::max({started, lastArrival_.load(std::memory_order_relaxed), answered});
            progress.peerSilence = seconds(now - waitingSince);
        }
        progress.answered = answered != kNever;
        progress.bytesReceived = bytes_.load(std::memory_order_relaxed);
        return progress;
    }

private:
    // Times are nanoseconds after acceptedAt_; kNever before the event.
    static constexpr std::int64_t kNever = -1;

    std::int64_t sinceAccepted() const {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - acceptedAt_)
            .count();
    }
    static double seconds(std::int64_t nanoseconds) { return static_cast<double>(nanoseconds) / 1e9; }

    const std::chrono::steady_clock::time_point acceptedAt_;
    std::atomic<std::int64_t> lastArrival_{kNever};
    std::atomic<std::int64_t> startedAt_{kNever};
    std::atomic<std::int64_t> answeredAt_{kNever};
    std::atomic<std::uint64_t> bytes_{0};
};

} // namespace tavrin::net::io
